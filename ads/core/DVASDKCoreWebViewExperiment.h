#pragma once

// The SDK-core web view experiment: a share of installs ("dvas:sdk_core_wv_experiment:fraction") runs
// the core page's web view as one of the system's two web views, half of them on each arm, and names
// its arm ("...:control" or "...:experiment") in the experiment ID string the SDK reports. The
// settings are those the core page delivered in an earlier run; the SDK-core controller draws once,
// when it is made. Any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ads {

struct DVASDKCoreWebViewExperimentArm {
    // The web view class key of the SDK-core web views: "ui" on the control arm, "wk" on the other.
    std::string webViewClassKey;
    std::string experimentID;

    bool operator==(const DVASDKCoreWebViewExperimentArm&) const = default;
};

// Draws a uniform integer from 0 to `count` - 1.
using DVARandomIntegerBelow = std::function<uint32_t(uint32_t count)>;
uint32_t DVASystemRandomIntegerBelow(uint32_t count);

// No arm when either arm's ID is missing or empty, or when a draw from 0..999 is not below the
// fraction times 1000; otherwise a draw from 0..1 picks the arm (0 the control).
std::optional<DVASDKCoreWebViewExperimentArm>
DVAChooseSDKCoreWebViewExperimentArm(const DVARandomIntegerBelow& randomIntegerBelow);

} // namespace ads
