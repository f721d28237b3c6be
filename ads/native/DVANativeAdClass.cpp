/*
 * DVANativeAdClass keeps a format's name, delegate protocol and two optional callables, and
 * forwards the loader's calls to those callables. When a callable is empty, it returns an empty
 * dictionary or no ad instead. DVANativeFormatRequestParameters builds the shared request
 * dictionary for the fixed formats.
 */
#include "ads/native/DVANativeAdClass.h"

#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAd.h"

namespace ads {

DVANativeAdClass::DVANativeAdClass(std::string className, std::string requiredDelegateProtocol,
                                   RequestParameters parameters, Maker maker)
    : m_className(std::move(className)), m_requiredDelegateProtocol(std::move(requiredDelegateProtocol)),
      m_parameters(std::move(parameters)), m_maker(std::move(maker))
{
}

platform::Dictionary DVANativeAdClass::requestParametersForAdLoader(const DVAAdLoader& adLoader) const
{
    // With no parameter callable, the format adds an empty dictionary to the request.
    return m_parameters ? m_parameters(adLoader) : platform::Dictionary();
}

std::shared_ptr<DVALoadable>
DVANativeAdClass::initWithDictionaryOptions(const platform::Dictionary& dictionary,
                                            const DVAAdConfiguration& options) const
{
    // With no maker, the result is null: no ad is made from the JSON.
    return m_maker ? m_maker(dictionary, options) : nullptr;
}

platform::Dictionary DVANativeFormatRequestParameters(const DVAAdLoader& adLoader, int64_t format,
                                                      const std::string& templateID)
{
    // The response types are limited to "ina", and missing statistics become an empty array, so
    // the key is always present.
    return {{"format", format},
            {"allowed_response_types", platform::Array{"ina"}},
            {"native_advanced_statistics",
             DVANativeAdStatisticsForAdUnit(adLoader.adUnitID(), templateID).value_or(platform::Array())}};
}

} // namespace ads
