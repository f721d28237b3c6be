/*
 * Looks up loadable classes in two static tables. Ad type ids map straight to a class getter.
 * Native responses are looked up by the first ad's format name, then by its template id turned
 * into text to match the table keys. NativeAdClasses offers the same lookups through the
 * DVANativeAdClasses interface.
 */
#include "ads/native/DVAAdTypeRegistry.h"

#include "ads/formats/ZARBannerViewLoadable.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeContentAd.h"
#include "ads/native/DVANativeCustomTemplateAd.h"
#include "ads/native/DVAUnifiedNativeAd.h"

#include <map>
#include <string>

namespace ads {

namespace {

using ClassGetter = std::shared_ptr<DVALoadableClass> (*)();

// Made once, never changed.
const std::map<std::string, ClassGetter, std::less<>>& adTypeTable()
{
    // A function-local static, so it is built on first use and its initialisation is thread-safe.
    static const std::map<std::string, ClassGetter, std::less<>> table{
        {"1", &DVANativeContentAd::loadableClass},
        {"2", &DVANativeAppInstallAd::loadableClass},
        {"3", &DVANativeCustomTemplateAd::loadableClass},
        {"6", &DVAUnifiedNativeAd::loadableClass},
        {"-1", &ZARBannerViewLoadableClass},
    };
    return table;
}

const std::map<std::string, std::map<std::string, ClassGetter>, std::less<>>& formatTable()
{
    static const std::map<std::string, std::map<std::string, ClassGetter>, std::less<>> table{
        {"native",
         {{"2", &DVANativeAppInstallAd::loadableClass},
          {"1", &DVANativeContentAd::loadableClass},
          {"3", &DVANativeCustomTemplateAd::loadableClass}}},
    };
    return table;
}

class NativeAdClasses final : public DVANativeAdClasses {
public:
    std::shared_ptr<DVALoadableClass> adClassForAdTypeID(std::string_view adTypeID) override
    {
        return DVAAdClassForAdTypeID(adTypeID);
    }
    std::shared_ptr<DVALoadableClass> adClassForNativeResponse(const platform::Value& response) override
    {
        return DVAAdClassForNativeResponse(response);
    }
};

} // namespace

std::shared_ptr<DVALoadableClass> DVAAdClassForAdTypeID(std::string_view adTypeID)
{
    const auto& table = adTypeTable();
    auto found = table.find(adTypeID);
    // Keys must match exactly, so "01" or "1 " find nothing; the getter is called again on every
    // lookup.
    return found == table.end() ? nullptr : found->second();
}

std::shared_ptr<DVALoadableClass> DVAAdClassForFormatAndType(std::string_view format, int64_t templateID)
{
    const auto& table = formatTable();
    auto types = table.find(format);
    if (types == table.end())
        return nullptr;
    // The number goes back to text to match the keys; for example 2 becomes "2" and finds the app
    // install class.
    auto found = types->second.find(std::to_string(templateID));
    return found == types->second.end() ? nullptr : found->second();
}

std::shared_ptr<DVALoadableClass> DVAAdClassForNativeResponse(const platform::Value& response)
{
    // Without a first ad, or without a string "type" in it, there is nothing to look up.
    const platform::Dictionary* ad = DVAFirstAdFromNativeResponse(response);
    const std::string* format = ad ? ad->getString("type") : nullptr;
    if (!format)
        return nullptr;
    // Read through its text, so that the number 2 and the text "2" name the same class; a missing id
    // reads as 0 and names none.
    const platform::Value* templateID = ad->get("template_id");
    // By the test cases, the ids 3, "2" and 1.0 name the custom template, app install and content
    // classes.
    int64_t identifier = templateID ? platform::Value(templateID->stringValue()).integerValue() : 0;
    return DVAAdClassForFormatAndType(*format, identifier);
}

std::shared_ptr<DVANativeAdClasses> DVAMakeNativeAdClasses()
{
    // Each call returns a fresh object that holds no data of its own.
    return std::make_shared<NativeAdClasses>();
}

} // namespace ads
