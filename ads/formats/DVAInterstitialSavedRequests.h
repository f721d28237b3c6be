#pragma once

// The interstitial requests the cache saw, kept across launches so their pools fill at the next start:
// our own strictly typed JSON, most recently used first, each entry its pool key and the request's
// parameters. Reading refuses anything but exactly that shape, within its caps; the caller drops what
// it cannot read and writes its own list again. Stateless; any thread.

#include "ads/formats/DVAInterstitialRequestKey.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

struct DVAInterstitialSavedRequest {
    DVAInterstitialRequestKey key;
    platform::Dictionary parameters;

    bool operator==(const DVAInterstitialSavedRequest&) const = default;
};

class DVAInterstitialSavedRequests {
public:
    static constexpr std::size_t kMaxRequests = 32;
    static constexpr std::size_t kMaxTextLength = 256 * 1024;

    // {"version": 1, "requests": [{"ad_unit_id", "key", "parameters"}, ...]}, at most kMaxRequests.
    static std::string JSONFromRequests(const std::vector<DVAInterstitialSavedRequest>& requests);
    // Nothing for text over the cap, of another shape or version, or with a request of wrong types.
    static std::optional<std::vector<DVAInterstitialSavedRequest>> requestsFromJSON(std::string_view text);
};

} // namespace ads
