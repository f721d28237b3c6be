#pragma once

// What the SDK asks of a mediation adapter, the wrapper around one ad network's SDK: an ad of a kind,
// to stop calling its connector, and to show an interstitial it delivered. An adapter answers through
// the connector it was made with (DVAMAdNetworkConnector), which it holds weakly; the connector owns
// the adapter. The operations marked optional default to what an adapter that lacks them does.
//
// Adapters are made on the main thread and asked on it; they may answer their connector from any
// thread (the connector moves every answer to the main loop).

#include "ads/loading/DVAAdSize.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAdLoaderOptions;

class DVAMAdNetworkAdapter {
public:
    virtual ~DVAMAdNetworkAdapter() = default;

    virtual void getBannerWithSize(const DVAAdSize& adSize) = 0;
    virtual void getInterstitial() = 0;
    // After this the adapter must not call its connector again.
    virtual void stopBeingDelegate() = 0;
    virtual void presentInterstitialFromRootViewController(platform::ViewController& rootViewController) = 0;

    // Optional: native ads of the given types ("1" content, "2" app install, "6" unified).
    virtual bool respondsToGetNativeAdWithAdTypesOptions() const { return false; }
    virtual void getNativeAdWithAdTypesOptions(const std::vector<std::string>& /*adTypes*/,
                                               const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>&)
    {
    }
    // Optional: whether the adapter counts its ads' clicks and impressions itself (nothing: it does not
    // say).
    virtual std::optional<bool> handlesUserClicks() const { return std::nullopt; }
    virtual std::optional<bool> handlesUserImpressions() const { return std::nullopt; }
    // Optional: the shown banner takes a new size itself.
    virtual bool respondsToChangeAdSizeTo() const { return false; }
    virtual void changeAdSizeTo(const DVAAdSize&) {}
    // From the interface's older form, which nothing asks any more: whether the adapter's banners may
    // change with the response's transition (DVAMConfig::bannerAnimationType, 0 to 8). An adapter that
    // does not say allows every one, as the SDK's own adapters do.
    virtual bool isBannerAnimationOK(int64_t /*animationType*/) const { return true; }
};

} // namespace ads
