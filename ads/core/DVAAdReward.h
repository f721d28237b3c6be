#pragma once

// What a rewarded ad grants: a type named by the ad and an amount of it. The ad response and the ad's
// page (its "reward" message) both name one.

#include <string>

namespace ads {

struct DVAAdReward {
    std::string type;
    double amount{0};
    bool operator==(const DVAAdReward&) const = default;
};

} // namespace ads
