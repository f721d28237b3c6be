/*
 * Checks the arm choice against a table of settings and scripted draws, and records the count each
 * draw was made from, so every case also proves which draws were never made. A last test checks
 * that the system draw stays below its count.
 */
#include "ads/core/DVASDKCoreWebViewExperiment.h"

#include "ads/foundation/DVAScopedSettings.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ads {
namespace {

using Arm = DVASDKCoreWebViewExperimentArm;

// The settings as the core page stores them (strings); a null pointer leaves a setting out.
TEST(DVASDKCoreWebViewExperimentTest, AShareOfInstallsIsSplitBetweenTheTwoArms)
{
    // One row: the three settings as text, the draws to hand out in order, and the arm expected.
    struct Case {
        const char* name;
        const char* experiment;
        const char* control;
        const char* fraction;
        std::vector<uint32_t> draws;
        std::optional<Arm> arm;
        // The counts the draws were made from, in order.
        std::vector<uint32_t> drawnFrom;
    } cases[] = {
        {"no experiment ID", nullptr, "ctl", "1", {0, 0}, std::nullopt, {}},
        {"an empty control ID", "exp", "", "1", {0, 0}, std::nullopt, {}},
        {"no fraction", "exp", "ctl", nullptr, {0, 0}, std::nullopt, {1000}},
        {"a fraction of 0", "exp", "ctl", "0", {0, 0}, std::nullopt, {1000}},
        {"a fraction that is no number", "exp", "ctl", "most", {0, 0}, std::nullopt, {1000}},
        {"all installs, the control arm", "exp", "ctl", "1", {999, 0}, Arm{"ui", "ctl"}, {1000, 2}},
        {"all installs, the experiment arm", "exp", "ctl", "1", {999, 1}, Arm{"wk", "exp"}, {1000, 2}},
        {"a quarter, just inside", "exp", "ctl", "0.25", {249, 1}, Arm{"wk", "exp"}, {1000, 2}},
        {"a quarter, just outside", "exp", "ctl", "0.25", {250, 1}, std::nullopt, {1000}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DVAScopedSettings settings;
        for (auto [name, value] : {std::pair{"dvas:sdk_core_wv_experiment:experiment", testCase.experiment},
                                   std::pair{"dvas:sdk_core_wv_experiment:control", testCase.control},
                                   std::pair{"dvas:sdk_core_wv_experiment:fraction", testCase.fraction}}) {
            // A null value leaves the setting unset, which the chooser reads as a missing ID or,
            // for the fraction, as its 0.0 default.
            if (value)
                settings.set(name, value);
        }
        // Draws are handed out front first; the cases with a missing ID list two draws they never
        // use, and their empty drawnFrom shows it.
        std::deque<uint32_t> draws(testCase.draws.begin(), testCase.draws.end());
        std::vector<uint32_t> drawnFrom;
        // For "a quarter, just inside": the share is 250, the draw 249 is below it, then the draw
        // 1 from a count of 2 picks "wk" with the experiment ID.
        auto arm = DVAChooseSDKCoreWebViewExperimentArm([&](uint32_t count) {
            drawnFrom.push_back(count);
            auto draw = draws.front();
            draws.pop_front();
            return draw;
        });
        EXPECT_EQ(arm, testCase.arm);
        EXPECT_EQ(drawnFrom, testCase.drawnFrom);
    }
}

TEST(DVASDKCoreWebViewExperimentTest, TheSystemDrawStaysBelowItsCount)
{
    // Fifty rounds of real draws: a count of 1 allows only 0, a count of 2 only 0 or 1.
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(DVASystemRandomIntegerBelow(1), 0u);
        EXPECT_LT(DVASystemRandomIntegerBelow(2), 2u);
    }
}

} // namespace
} // namespace ads
