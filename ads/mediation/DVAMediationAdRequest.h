#pragma once

// What an adapter may ask about the ad request it serves: the network's credentials, test mode,
// targeting and location, as its connector answers them. DVAMediationAdRequestInternal adds what the
// SDK's own adapters read besides. Main thread.

#include "ads/loading/DVAExtras.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAMediationAdRequest {
public:
    virtual ~DVAMediationAdRequest() = default;

    virtual std::optional<std::string> publisherId() const = 0;
    // The network's credentials, without the SDK's own keys.
    virtual std::optional<platform::Dictionary> credentials() const = 0;
    virtual bool testMode() const = 0;
    // The extras the publisher registered for the adapter's network; null without any.
    virtual std::shared_ptr<DVAAdNetworkExtras> networkExtras() const = 0;
    // Nothing: the publisher did not say.
    virtual std::optional<bool> childDirectedTreatment() const = 0;
    // Whether a precise location may be shared with the network; the coordinates are 0 otherwise.
    virtual bool userHasLocation() const = 0;
    virtual double userLatitude() const = 0;
    virtual double userLongitude() const = 0;
    virtual double userLocationAccuracyInMeters() const = 0;
    virtual std::optional<std::string> userLocationDescription() const = 0;
    virtual std::optional<std::vector<std::string>> userKeywords() const = 0;
    virtual int64_t userGender() const = 0;
    virtual std::optional<platform::Date> userBirthday() const = 0;
};

class DVAMediationAdRequestInternal : public DVAMediationAdRequest {
public:
    // The ad the response inlined for this network, with the facts of the response around it; nothing
    // when it inlined none.
    virtual std::optional<platform::Dictionary> inlineAd() const = 0;
    virtual std::optional<platform::Dictionary> extras() const = 0;
    // Each network's adapter names, in waterfall order (an empty list for a network that names none).
    virtual std::vector<std::vector<std::string>> adapterNames() const = 0;
    virtual std::optional<std::string> currentAdapterName() const = 0;
    virtual std::optional<std::string> userRequestAgent() const = 0;
};

} // namespace ads
