#pragma once

// The answers a connector gives its adapter that come from the publisher's request and the ad the
// response carried: test mode, network extras, child-directed treatment, targeting and location. The
// banner, interstitial and native connectors read them from the slot they work for, the rewarded
// connector from the request it was given; each says where through the hooks below. Main thread.

#include "ads/mediation/DVAMediationAdRequest.h"

#include <memory>

namespace ads {

class DVAAd;
class DVALocation;
class DVARequest;
struct DVAMAdapterClass;

class DVAMRequestAnswers : public DVAMediationAdRequestInternal {
public:
    bool testMode() const override;
    std::shared_ptr<DVAAdNetworkExtras> networkExtras() const override;
    std::optional<bool> childDirectedTreatment() const override;
    bool userHasLocation() const override;
    double userLatitude() const override;
    double userLongitude() const override;
    double userLocationAccuracyInMeters() const override;
    std::optional<std::string> userLocationDescription() const override;
    std::optional<std::vector<std::string>> userKeywords() const override;
    int64_t userGender() const override;
    std::optional<platform::Date> userBirthday() const override;
    std::optional<std::string> userRequestAgent() const override;

protected:
    // The request and ad the answers come from; null when there is none.
    virtual const DVARequest* answeredRequest() const = 0;
    virtual std::shared_ptr<DVAAd> answeredAd() const = 0;
    // The class whose network extras the request is asked for; null without one.
    virtual std::shared_ptr<const DVAMAdapterClass> answeringAdapterClass() const = 0;
    // Whether the network's credentials allow sharing the user's location at all.
    virtual bool isLocationShared() const = 0;
    // Whether only a precise location counts as one the adapter may have.
    virtual bool sharesOnlyPreciseLocation() const = 0;

private:
    const DVALocation* sharedLocation() const;
};

} // namespace ads
