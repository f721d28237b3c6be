/*
 * Checks how an ad web view configuration gets its flags: an entry in the dictionary given to the
 * constructor wins, an absent entry falls back to the global settings under its own key, and the
 * system version gates the message handler. Flags gathers the five accessors into one comparable
 * value, so each case is checked with a single equality. Each test writes its settings into a
 * DVAScopedSettings before building the configuration that reads them. The last test has the
 * logbook executor build a web view through a recording factory, once before registerDisplay and
 * once after.
 */
#include "ads/display/DVAWebViewConfiguration.h"

#include "ads/display/DVAAdWebsiteDataStore.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/telemetry/DVALogbookAdViewCommandExecutor.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The five values a configuration exposes, with a defaulted comparison; the defaults (all false,
// no class key) are what a configuration with nothing set must report.
struct Flags {
    bool mediaPlaybackRequiresUserAction{false};
    bool DMSGScriptHandlerEnabled{false};
    bool resizeScriptEnabled{false};
    bool loadOnIframeScriptEnabled{false};
    std::optional<std::string> webViewClassKey;
    bool operator==(const Flags&) const = default;
};

// Aggregate initialization, so the order of these accessors must match the field order of Flags.
Flags flagsOf(const DVAWebViewConfiguration& configuration)
{
    return {configuration.mediaPlaybackRequiresUserAction(), configuration.DMSGScriptHandlerEnabled(),
            configuration.resizeScriptEnabled(), configuration.loadOnIframeScriptEnabled(),
            configuration.webViewClassKey()};
}

TEST(DVAWebViewConfigurationTest, DictionaryEntriesOverrideSettingsAndAbsentOnesFallBack)
{
    struct Case {
        const char* name;
        platform::Dictionary settings;
        std::optional<platform::Dictionary> dictionary;
        Flags expected;
    };
    // Most settings keys differ from the dictionary keys for the same flag
    // (banner_prevent_autoplay vs media_req_action, enable_wv_resize_script vs
    // enable_resize_script, wk_iframe_load vs enable_iframe_script, wv_class vs class_key); only
    // enable_dmsg_script_handler is shared.
    const platform::Dictionary everySettingOn{{"banner_prevent_autoplay", true},
                                              {"enable_dmsg_script_handler", true},
                                              {"enable_wv_resize_script", true},
                                              {"wk_iframe_load", true},
                                              {"wv_class", "wk"}};
    // An empty dictionary behaves like no dictionary; a present false, or the string "0",
    // overrides a true setting rather than counting as absent; and in the dictionary-only case
    // "1", 1 and true all read as yes.
    const std::vector<Case> cases = {
        {"nothing anywhere", {}, std::nullopt, {}},
        {"settings only", everySettingOn, std::nullopt, {true, true, true, true, "wk"}},
        {"an empty dictionary falls back to the settings",
         everySettingOn,
         platform::Dictionary{},
         {true, true, true, true, "wk"}},
        {"a present NO overrides a YES setting",
         everySettingOn,
         platform::Dictionary{{"media_req_action", false},
                              {"enable_dmsg_script_handler", false},
                              {"enable_resize_script", false},
                              {"enable_iframe_script", "0"},
                              {"class_key", "ui"}},
         {false, false, false, false, "ui"}},
        {"dictionary only",
         {},
         platform::Dictionary{{"media_req_action", "1"},
                              {"enable_dmsg_script_handler", 1},
                              {"enable_resize_script", true},
                              {"enable_iframe_script", true},
                              {"class_key", "wk"}},
         {true, true, true, true, "wk"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Declared inside the loop, so each case gets its own settings object before its
        // configuration is built.
        DVAScopedSettings settings;
        for (const auto& [key, value] : testCase.settings)
            settings.set(key, value);
        // A null pointer means no dictionary; otherwise the address of the optional's value, which
        // lives as long as cases does.
        DVAWebViewConfiguration configuration(testCase.dictionary ? &*testCase.dictionary : nullptr);
        EXPECT_EQ(flagsOf(configuration), testCase.expected);
        // No case touches data detectors or page scaling, so these stay at 0 and false whatever
        // the flags are.
        EXPECT_EQ(configuration.dataDetectorType(), 0u);
        EXPECT_FALSE(configuration.scalesPageToFit());
    }
}

// The same dictionary gives false under system 8.4 and true under 9.0, so the version is read each
// time a configuration is built.
TEST(DVAWebViewConfigurationTest, TheMessageHandlerNeedsSystemNine)
{
    DVAScopedSettings settings;
    platform::Device::current().setSystemVersion("8.4");
    platform::Dictionary dictionary{{"enable_dmsg_script_handler", true}};
    EXPECT_FALSE(DVAWebViewConfiguration(&dictionary).DMSGScriptHandlerEnabled());
    platform::Device::current().setSystemVersion("9.0");
    EXPECT_TRUE(DVAWebViewConfiguration(&dictionary).DMSGScriptHandlerEnabled());
}

TEST(DVAWebViewConfigurationTest, ACopyKeepsItsFlagsWhenTheSettingsChangeAndMakersReadTheirOwnDictionary)
{
    DVAScopedSettings settings;
    settings.set("enable_wv_resize_script", true);
    settings.set("wk_iframe_load", true);
    settings.set("sdk_core_wv_config", platform::Dictionary{{"enable_dmsg_script_handler", true}});
    // With the SDK-core name, the dictionary stored under sdk_core_wv_config serves as the
    // configuration's own dictionary: the dmsg flag comes from it, while resize and iframe fall
    // back to the top-level settings.
    auto original = DVAWebViewConfiguration::fromSettingsNamed(DVAWebViewConfiguration::kSDKCoreSettingsName);
    // Every source is turned off after construction; the copy still reports all three true, so the
    // flags were fixed when the original was built.
    settings.set("enable_wv_resize_script", false);
    settings.set("wk_iframe_load", false);
    settings.set("sdk_core_wv_config", platform::Dictionary{});
    DVAWebViewConfiguration copy = original;
    EXPECT_TRUE(copy.resizeScriptEnabled());
    EXPECT_TRUE(copy.loadOnIframeScriptEnabled());
    EXPECT_TRUE(copy.DMSGScriptHandlerEnabled());
    // The banner maker reads banner_wv_config, which is unset, and the resize setting is now
    // false, so it reports false.
    EXPECT_FALSE(DVAWebViewConfiguration::fromSettingsNamed("banner_wv_config").resizeScriptEnabled());
}

TEST(DVAWebViewConfigurationTest, TheLogbookPageIsBuiltFromItsOwnSettings)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    settings.set(DVAWebViewConfiguration::kLogbookSettingsName,
                 platform::Dictionary{{"media_req_action", true}});
    DVARecordingWebViewFactory factory;
    platform::WebView::setFactoryForTesting(factory.factory());
    const std::string script = "window.logbookReady = true;";
    auto baseURL = platform::URL::parse("https://logbook.example/").value();

    // Alone, the telemetry library knows no ad web view settings.
    auto plain = DVALogbookAdViewCommandExecutor::initWithScript(script, baseURL);
    ASSERT_TRUE(plain);
    // Before registerDisplay, the logbook web view gets a default platform configuration: no
    // autoplay rule and no website data store.
    EXPECT_FALSE(factory.last().configuration().mediaPlaybackRequiresUserAction);
    EXPECT_FALSE(factory.last().configuration().websiteDataStore);

    registerDisplay();
    auto configured = DVALogbookAdViewCommandExecutor::initWithScript(script, baseURL);
    ASSERT_TRUE(configured);
    const auto& configuration = factory.last().configuration();
    // After registerDisplay, the logbook page follows the dictionary under kLogbookSettingsName
    // (media_req_action true), uses the ad website data store, and carries the given script as its
    // only user script, injected at document start.
    EXPECT_TRUE(configuration.mediaPlaybackRequiresUserAction);
    EXPECT_EQ(configuration.websiteDataStore, DVAAdWebsiteDataStore());
    ASSERT_EQ(configuration.userScripts.size(), 1u);
    EXPECT_EQ(configuration.userScripts[0].source, script);
    EXPECT_EQ(configuration.userScripts[0].injectionTime,
              platform::UserScript::InjectionTime::AtDocumentStart);
    // Takes the recording factory out again so it is not left installed once this test ends.
    platform::WebView::setFactoryForTesting(nullptr);
}

} // namespace
} // namespace ads
