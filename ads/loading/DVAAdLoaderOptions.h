#pragma once

// The option objects a publisher hands an ad loader, one per class at most: each copies itself and
// says which request parameters it adds. Plain values the loader copies as it is made; main thread.

#include "ads/loading/DVACorrelator.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

// The banner formats' delegates, which a banner option names for the banners it makes.
class DVAAdSizeDelegate;
class DVAAppEventDelegate;

class DVAAdLoaderOptions {
public:
    virtual ~DVAAdLoaderOptions() = default;
    // The key the loader keeps the option under; one option per class.
    virtual std::string className() const { return "DVAAdLoaderOptions"; }
    virtual std::shared_ptr<DVAAdLoaderOptions> copy() const
    {
        return std::make_shared<DVAAdLoaderOptions>();
    }
    // Nothing when the option adds no request parameter.
    virtual std::optional<platform::Dictionary> requestParameters() const { return std::nullopt; }
    // "<class name>", for log lines.
    std::string description() const { return "<" + className() + ">"; }
};

class DVAMultipleAdsAdLoaderOptions final : public DVAAdLoaderOptions {
public:
    std::string className() const override { return "DVAMultipleAdsAdLoaderOptions"; }
    std::shared_ptr<DVAAdLoaderOptions> copy() const override
    {
        return std::make_shared<DVAMultipleAdsAdLoaderOptions>(*this);
    }
    // {"max_num_ads": numberOfAds}.
    std::optional<platform::Dictionary> requestParameters() const override;

    int64_t numberOfAds{1};
};

class DVANativeAdImageAdLoaderOptions final : public DVAAdLoaderOptions {
public:
    std::string className() const override { return "DVANativeAdImageAdLoaderOptions"; }
    std::shared_ptr<DVAAdLoaderOptions> copy() const override
    {
        return std::make_shared<DVANativeAdImageAdLoaderOptions>(*this);
    }
    // "native_image_orientation" ("any", "portrait", "landscape" for 1 to 3) and "multiple_images".
    std::optional<platform::Dictionary> requestParameters() const override;

    bool disableImageLoading{false};
    bool shouldRequestMultipleImages{false};
    int64_t preferredImageOrientation{0};
};

class DVANativeAdViewAdOptions final : public DVAAdLoaderOptions {
public:
    std::string className() const override { return "DVANativeAdViewAdOptions"; }
    std::shared_ptr<DVAAdLoaderOptions> copy() const override
    {
        return std::make_shared<DVANativeAdViewAdOptions>(*this);
    }

    int64_t preferredAdChoicesPosition{0};
};

// What the publisher asks of the video in the ads it loads; the defaults are those of an ad loaded
// without any. Only the start-muted and click-to-expand wishes travel with the request; the ad's script
// hears all three once the ad has loaded (DVAVideoControlling::setInitialStateWithVideoOptions).
class DVAVideoOptions final : public DVAAdLoaderOptions {
public:
    std::string className() const override { return "DVAVideoOptions"; }
    std::shared_ptr<DVAAdLoaderOptions> copy() const override
    {
        return std::make_shared<DVAVideoOptions>(*this);
    }
    // {"video": {"startMuted": "1" or "0", "clickToExpandRequested": "1" or "0"}}.
    std::optional<platform::Dictionary> requestParameters() const override;

    bool startMuted{true};
    bool customControlsRequested{false};
    bool clickToExpandRequested{false};
};

class DVACorrelatorAdLoaderOptions final : public DVAAdLoaderOptions {
public:
    std::string className() const override { return "DVACorrelatorAdLoaderOptions"; }
    std::shared_ptr<DVAAdLoaderOptions> copy() const override
    {
        return std::make_shared<DVACorrelatorAdLoaderOptions>(*this);
    }

    // Shared with the copies, as the slots that carry it share it.
    std::shared_ptr<DVACorrelator> correlator;
};

class ZARBannerViewOptions final : public DVAAdLoaderOptions {
public:
    std::string className() const override { return "ZARBannerViewOptions"; }
    std::shared_ptr<DVAAdLoaderOptions> copy() const override
    {
        return std::make_shared<ZARBannerViewOptions>(*this);
    }
    // {"d_imp_hdr": "1"} with manual impressions on.
    std::optional<platform::Dictionary> requestParameters() const override;

    bool enableManualImpressions{false};
    // Given to each banner the loader delivers.
    platform::WeakPtr<DVAAppEventDelegate> appEventDelegate;
    platform::WeakPtr<DVAAdSizeDelegate> adSizeDelegate;
};

} // namespace ads
