#pragma once

// Which interstitial pool a request belongs to: its ad unit and the values of the few request
// parameters the pool settings name (custom targeting, extras and network type by default). Requests
// that are not cacheable, ad units the settings exclude, and requests whose values the settings' allowed
// patterns refuse belong to no pool. The settings' patterns run with the platform's match limits. A
// value; any thread.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace ads {

class DVARequest;

struct DVAInterstitialRequestKey {
    std::string adUnitID;
    platform::Dictionary fields;

    // One text per key ([ad unit, fields] as JSON), for ordering and persisting.
    std::string text() const;
    bool operator==(const DVAInterstitialRequestKey&) const = default;

    // Nothing when the request belongs to no pool.
    static std::optional<DVAInterstitialRequestKey> forRequest(const DVARequest& request,
                                                               const std::string& adUnitID);
};

} // namespace ads
