/*
 * Tests the ad type registry three ways: direct ad type ids, native responses of varied shape, and
 * the ad loader configuration once the native library registers the classes. The last test also
 * checks that an app install ad built from a dictionary wraps a unified ad that points back at it.
 */
#include "ads/native/DVAAdTypeRegistry.h"

#include "ads/loading/DVAAdLoaderConfiguration.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeRegistration.h"
#include "ads/native/DVAScopedNativeRegistration.h"
#include "ads/native/DVAUnifiedNativeAd.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

std::string classNameOf(const std::shared_ptr<DVALoadableClass>& adClass)
{
    // Turns a missing class into a readable name, so each case compares plain strings.
    return adClass ? adClass->className() : "(none)";
}

platform::Value responseWithFirstAd(platform::Value ad)
{
    // Builds the smallest response shape the lookup reads: a dictionary whose "ads" array holds
    // the one ad.
    return platform::Dictionary{{"ads", platform::Array{std::move(ad)}}};
}

TEST(DVAAdTypeRegistryTest, AdTypeIDsNameTheirClasses)
{
    struct Case {
        const char* adTypeID;
        const char* className;
    };
    // The last four ids show that matching is on exact text, with no trimming, no numeric reading
    // and no empty key.
    const Case cases[] = {{"1", "DVANativeContentAd"},
                          {"2", "DVANativeAppInstallAd"},
                          {"3", "DVANativeCustomTemplateAd"},
                          {"6", "DVAUnifiedNativeAd"},
                          {"-1", "ZARBannerView"},
                          {"4", "(none)"},
                          {"", "(none)"},
                          {"01", "(none)"},
                          {"1 ", "(none)"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.adTypeID);
        EXPECT_EQ(classNameOf(DVAAdClassForAdTypeID(testCase.adTypeID)), testCase.className);
    }
}

TEST(DVAAdTypeRegistryTest, ANativeResponseNamesItsClassByFormatAndTemplate)
{
    struct Case {
        const char* name;
        platform::Value response;
        const char* className;
    };
    // Covers template ids given as an integer, as text and as floating point, an id outside the
    // table, a missing id and a foreign format. It also covers responses whose "ads" entry or
    // first ad has the wrong shape.
    const Case cases[] = {
        {"template 3", responseWithFirstAd(platform::Dictionary{{"type", "native"}, {"template_id", 3}}),
         "DVANativeCustomTemplateAd"},
        {"template \"2\"",
         responseWithFirstAd(platform::Dictionary{{"type", "native"}, {"template_id", "2"}}),
         "DVANativeAppInstallAd"},
        {"template 1.0", responseWithFirstAd(platform::Dictionary{{"type", "native"}, {"template_id", 1.0}}),
         "DVANativeContentAd"},
        {"template 6", responseWithFirstAd(platform::Dictionary{{"type", "native"}, {"template_id", 6}}),
         "(none)"},
        {"no template", responseWithFirstAd(platform::Dictionary{{"type", "native"}}), "(none)"},
        {"another format", responseWithFirstAd(platform::Dictionary{{"type", "banner"}, {"template_id", 2}}),
         "(none)"},
        {"ads is no list", platform::Dictionary{{"ads", platform::Dictionary{{"type", "native"}}}}, "(none)"},
        {"no ads", platform::Dictionary{{"ads", platform::Array{}}}, "(none)"},
        {"first ad is no dictionary", platform::Dictionary{{"ads", platform::Array{"native", 2}}}, "(none)"},
        {"not a dictionary", platform::Array{}, "(none)"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(classNameOf(DVAAdClassForNativeResponse(testCase.response)), testCase.className);
    }
    EXPECT_EQ(classNameOf(DVAAdClassForFormatAndType("native", 2)), "DVANativeAppInstallAd");
    // A format that is not in the table finds nothing, whatever the id.
    EXPECT_EQ(classNameOf(DVAAdClassForFormatAndType("unified", 6)), "(none)");
}

TEST(DVAAdTypeRegistryTest, TheAdLoaderFindsTheClassesOnceRegistered)
{
    // Restores the native registrations afterwards, since this test clears them and then sets
    // them.
    DVAScopedNativeRegistration restore;
    DVARegisterNativeAdClasses(nullptr);
    // With the classes unregistered, even a known type refuses the configuration.
    EXPECT_FALSE(DVAAdLoaderConfiguration::initWithAdTypesOptions({"2"}, {}));
    registerNative();
    auto configuration = DVAAdLoaderConfiguration::initWithAdTypesOptions({"2", "1", "2"}, {});
    ASSERT_TRUE(configuration);
    // Three ids give two classes: the repeated "2" counts once, and the first one stays first.
    ASSERT_EQ(configuration->adTypeClasses().size(), 2u);
    EXPECT_EQ(configuration->adTypeClasses()[0]->className(), "DVANativeAppInstallAd");
    EXPECT_FALSE(DVAAdLoaderConfiguration::initWithAdTypesOptions({"2", "4"}, {}))
        << "an unknown type refuses the loader";

    platform::Dictionary icon{{"url", "https://cdn.example/icon.png"}};
    auto appInstall = DVANativeAppInstallAd::initWithDictionaryOptions(
        {{"headline", "Tones Trainer"}, {"call_to_action", "Install"}, {"app_icon", icon}},
        DVAAdConfiguration({}));
    // The app install ad is expected to carry a unified view of itself whose internal ad is the
    // same object.
    auto unified = std::dynamic_pointer_cast<DVAUnifiedNativeAd>(appInstall->unifiedAd());
    ASSERT_TRUE(unified);
    EXPECT_EQ(unified->internalNativeAd(), appInstall);
}

} // namespace
