/*
 * Tests for reading the protection's settings and for the two ways it reports a blocked
 * navigation. Each reporting test installs a recording tracking, so pings and notifications can be
 * checked apart. The template path must ping and never notify. The path without templates must
 * notify and never ping.
 */
#include "ads/loading/DVAAutoClickProtection.h"

#include "ads/loading/DVAAdTestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Templates = std::optional<std::vector<std::string>>;

TEST(DVAAutoClickProtectionTest, SettingsAreTypeChecked)
{
    struct Case {
        const char* name;
        platform::Dictionary settings;
        bool enabled;
        Templates templates;
    };
    // An absent reporting_urls gives no list at all, while an empty array gives an empty list. The
    // two differ: any list, even an empty one, sends reports down the template path.
    const Case cases[] = {
        {"empty", {}, false, std::nullopt},
        {"enabled", {{"enable_protection", true}}, true, std::nullopt},
        {"enabled as a number", {{"enable_protection", 1}}, true, std::nullopt},
        {"enabled as text", {{"enable_protection", "true"}}, false, std::nullopt},
        {"templates",
         {{"reporting_urls", platform::Array{"https://r.test/a", 3, "https://r.test/b"}}},
         false,
         Templates{{"https://r.test/a", "https://r.test/b"}}},
        {"templates not a list", {{"reporting_urls", "https://r.test/a"}}, false, std::nullopt},
        {"empty template list",
         {{"reporting_urls", platform::Array{}}},
         false,
         Templates{std::vector<std::string>{}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto protection = DVAAutoClickProtection::initWithDictionary(testCase.settings);
        EXPECT_EQ(protection.enabled(), testCase.enabled);
        EXPECT_EQ(protection.reportingURLTemplates(), testCase.templates);
    }
}

TEST(DVAAutoClickProtectionTest, TemplateListsAreCapped)
{
    // Cap plus five copies of one URL, with the first made one character too long. That first
    // entry is skipped, and the rest still fill the list to exactly the cap.
    platform::Array templates(kDVAAutoClickProtectionMaxTemplates + 5, platform::Value("https://r.test/"));
    templates.front() = std::string(kDVAAutoClickProtectionMaxTemplateLength + 1, 'x');
    auto protection = DVAAutoClickProtection::initWithDictionary({{"reporting_urls", templates}});
    EXPECT_EQ(protection.reportingURLTemplates()->size(), kDVAAutoClickProtectionMaxTemplates);
    EXPECT_EQ(protection.reportingURLTemplates()->front(), "https://r.test/");
}

TEST(DVAAutoClickProtectionTest, WithoutTemplatesTheCorePageIsToldWhatWasBlocked)
{
    struct Case {
        const char* name;
        std::optional<std::string> debugDialog;
        std::optional<std::string> navigationURL;
        platform::Dictionary userInfo;
    };
    const Case cases[] = {
        {"both",
         "dialog",
         "https://x.test/",
         {{"debugDialog", "dialog"}, {"navigationURL", "https://x.test/"}}},
        {"no dialog", std::nullopt, "https://x.test/", {{"navigationURL", "https://x.test/"}}},
        {"neither", std::nullopt, std::nullopt, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DVAScopedRecordingAdTracking tracking;
        // Built directly, so the protection has no templates and falls back to the notification,
        // which carries only the fields given.
        DVAAutoClickProtection(true).reportSpamOpenActionWithAdDebugDialogStringNavigationURLString(
            testCase.debugDialog, testCase.navigationURL);
        ASSERT_EQ(tracking->notifications.size(), 1u);
        EXPECT_EQ(tracking->notifications[0].first, "navigationBlocked");
        EXPECT_EQ(tracking->notifications[0].second, testCase.userInfo);
        EXPECT_TRUE(tracking->pings.empty());
    }
}

TEST(DVAAutoClickProtectionTest, TemplatesArePingedWithTheEscapedNavigationURL)
{
    DVAScopedRecordingAdTracking tracking;
    // The first template has the placeholder twice and both are filled. The second has none and is
    // pinged unchanged. The javascript one is dropped because its result is not a web URL. The
    // escaping turns, for example, the space into %20 and ":" into %3A.
    auto protection = DVAAutoClickProtection::initWithDictionary(
        {{"reporting_urls", platform::Array{"https://r.test/?u={NAVIGATION_URL}&again={NAVIGATION_URL}",
                                            "https://r.test/fixed", "javascript:{NAVIGATION_URL}"}}});
    protection.reportSpamOpenActionWithAdDebugDialogStringNavigationURLString("dialog",
                                                                              "https://x.test/a?b=c d");
    EXPECT_EQ(tracking->pings,
              (std::vector<std::string>{
                  "https://r.test/"
                  "?u=https%3A%2F%2Fx.test%2Fa%3Fb%3Dc%20d&again=https%3A%2F%2Fx.test%2Fa%3Fb%3Dc%20d",
                  "https://r.test/fixed"}));
    // On the template path the debug dialog is not sent anywhere.
    EXPECT_TRUE(tracking->notifications.empty());
}

} // namespace
} // namespace ads
