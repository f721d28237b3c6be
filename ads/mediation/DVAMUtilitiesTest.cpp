/*
 * Tests mediationURLFrom through a helper that fixes the session and sequence number and compares
 * absolute strings. One table covers each macro, absent values, escapes, values holding macro-like
 * text and results that are no URL; separate tests cover the unused-macro setting and the built-in
 * no-fill template.
 */
#include "ads/mediation/DVAMUtilities.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "ads/mediation/DVAScopedMediationRegistration.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Session "session-1" and sequence number "42" are fixed here, so expectations spell them out; a
// failed expansion compares as nullopt.
std::optional<std::string> expanded(const std::string& urlTemplate, const DVAMediationTrackingValues& values)
{
    auto url = DVAMUtilities::mediationURLFrom(urlTemplate, values, "session-1", "42");
    return url ? std::optional(url->absoluteString()) : std::nullopt;
}

TEST(DVAMUtilitiesTest, MacrosAreFilledFromTheEventsValues)
{
    DVAScopedSettings settings;
    // Every optional field is set, so every macro can expand; refresh false reads as "0" in the
    // results.
    const DVAMediationTrackingValues full{.networkID = "net-7",
                                          .allocationID = "alloc-3",
                                          .qData = "q1",
                                          .appKey = "unit-1",
                                          .refresh = false,
                                          .durations = "120,40",
                                          .exitCodes = "3,0",
                                          .fillStatus = "alloc-3.0.40"};
    // Only the app key is set: the optional macros stay, while the status and device read empty.
    const DVAMediationTrackingValues bare{.appKey = "unit-1"};
    DVAMediationTrackingValues refreshed = full;
    refreshed.refresh = true;
    DVAMediationTrackingValues spliced = full;
    // The value holds replacement-style and macro text; single-pass expansion yields
    // q=$1@gw_sessid@$0, and only the template's own @gw_sessid@ becomes session-1.
    spliced.qData = "$1@gw_sessid@$0";
    DVAMediationTrackingValues unsafe = full;
    unsafe.qData = "two words";

    // Read from the code so the expectations follow the SDK version.
    const std::string sdk = DVARequest::sdkVersion();
    struct Case {
        const char* name;
        std::string urlTemplate;
        DVAMediationTrackingValues values;
        std::optional<std::string> url;
    };
    // In the escaped case "@@@gw_qdata@" reads as an escaped "@@" followed by @gw_qdata@, giving
    // "@@q1", while "@@gw_qdata@@" stays untouched.
    const Case cases[] = {
        {"every macro",
         "https://t.example/"
         "e?l=@gw_adlocid@&q=@gw_qdata@&v=@gw_sdkver@&s=@gw_sessid@&n=@gw_seqnum@&d=@gw_devid@"
         "&r=@gw_adnetrefresh@&id=@gw_adnetid@&a=@gw_allocid@&aec=@gw_aec@&adt=@gw_adt@&st=@gw_adnetstatus@",
         full,
         "https://t.example/e?l=unit-1&q=q1&v=" + sdk +
             "&s=session-1&n=42&d=&r=0&id=net-7&a=alloc-3&aec=3,0&adt=120,40&st=alloc-3.0.40"},
        {"absent values keep their macros, the device and status read empty",
         "https://t.example/e?id=@gw_adnetid@&a=@gw_allocid@&aec=@gw_aec@&adt=@gw_adt@&st=@gw_adnetstatus@"
         "&d=@gw_devid@&q=@gw_qdata@",
         bare, "https://t.example/e?id=@gw_adnetid@&a=@gw_allocid@&aec=@gw_aec@&adt=@gw_adt@&st=&d=&q="},
        {"a refresh", "https://t.example/clk?nr=@gw_adnetrefresh@", refreshed, "https://t.example/clk?nr=1"},
        {"escaped at signs", "https://t.example/e?x=@@gw_qdata@@&y=@@@gw_qdata@", full,
         "https://t.example/e?x=@@gw_qdata@@&y=@@q1"},
        {"values go in as plain text", "https://t.example/e?q=@gw_qdata@&s=@gw_sessid@", spliced,
         "https://t.example/e?q=$1@gw_sessid@$0&s=session-1"},
        {"a value that is not URL text gives no URL", "https://t.example/e?q=@gw_qdata@", unsafe,
         std::nullopt},
        {"unknown macros stay", "https://t.example/e?z=@gw_other@", full, "https://t.example/e?z=@gw_other@"},
        {"an empty template", "", full, std::nullopt},
        {"a template that is no URL", "not a url at all", full, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // SCOPED_TRACE adds the case name to any failure from the loop body.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(expanded(testCase.urlTemplate, testCase.values), testCase.url);
    }
}

TEST(DVAMUtilitiesTest, TheUnusedMacroSettingLeavesExitCodesAndDurations)
{
    DVAScopedSettings settings;
    // With the setting on, aec and adt keep their macros although values are given, while id still
    // expands to n.
    settings.set("dva:disable_unused_macro_expansion", true);
    EXPECT_EQ(expanded("https://t.example/e?aec=@gw_aec@&adt=@gw_adt@&id=@gw_adnetid@",
                       {.networkID = "n", .appKey = "u", .durations = "1", .exitCodes = "0"}),
              "https://t.example/e?aec=@gw_aec@&adt=@gw_adt@&id=n");
}

// The built-in no-fill template carries the statistics; without an ad server there is none.
TEST(DVAMUtilitiesTest, TheBuiltInNoFillTemplateCarriesTheStatistics)
{
    DVAScopedSettings settings;
    DVAScopedMediationRegistration registration;
    // Without an event server there is no no-fill template at all.
    DVAMEventTemplates::setEventServer(std::nullopt);
    EXPECT_FALSE(DVAMEventTemplates::noFillTemplate());

    DVAMEventTemplates::setEventServer("https://ads.example");
    // The expected URL shows the exit codes under aec and the durations under adt, since the
    // setting defaults to off.
    auto url = expanded(*DVAMEventTemplates::noFillTemplate(),
                        {.qData = "q", .appKey = "unit-1", .durations = "812,95", .exitCodes = "3,1"});
    EXPECT_EQ(url, "https://ads.example/nofill?ad_loc=unit-1&qdata=q&js=" + DVARequest::sdkVersion() +
                       "&session_id=session-1&seq_num=42&aec=3,1&adt=812,95");
}

} // namespace
} // namespace ads
