#pragma once

// The requester of an ad URL from the SDK-core page: the slot, and later the mediation URL adapter
// and the reward-based video ad. The SDK-core controller asks it for its request parameters, gives
// it the request ID of its "ZEVA_getAd" call, and answers it once: with the page's ad-URL parameters,
// with an ad the page fetched itself, as an invalid request, or as a core page that could not be
// loaded or did not answer in time. Main thread only; the
// controller holds requesters weakly.

#include "ads/telemetry/DVACSITimeRecorder.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ads {

class DVASDKCoreControllerDelegate {
public:
    virtual ~DVASDKCoreControllerDelegate() = default;

    // The CSI time recorder of the load that asks ("load_ad_ios"): the ad-URL call's timings go there.
    // Null when the load is not timed.
    virtual std::shared_ptr<DVACSITimeRecorder> adLoadActionTimeRecorder() const = 0;
    virtual platform::Dictionary requestParameters() = 0;
    // 0 a plain ad, 1 a banner, 2 an interstitial.
    virtual int64_t requestedAdType() const = 0;
    virtual void setRequestID(std::string requestID) = 0;
    virtual void loadAdURLWithParameters(const platform::Dictionary& parameters) = 0;
    // The page's own "fetched_ad" object; a mediation answer comes with response type 2 and the
    // mediation and JSON content-type headers.
    virtual void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers) = 0;
    virtual void invalidJavaScriptRequest() = 0;
    virtual void failedJavaScriptFile() = 0;
};

} // namespace ads
