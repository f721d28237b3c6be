#pragma once

// The ad-manager banner as an ad loader's format (ad type "-1"): the class side the loader asks (the
// delegate protocol, the sizes the request offers, the banner networks of a mediation response) and
// the banner on its way to the loader's delegate. A loader's banner only ever comes from a network of
// a mediation response; nothing is built from a native response.
//
// Main thread only.

#include "ads/formats/ZARBannerView.h"
#include "ads/loading/DVALoadable.h"

#include <memory>
#include <vector>

namespace ads {

inline constexpr const char* kZARBannerAdLoaderDelegate = "ZARBannerAdLoaderDelegate";

// What a loader's delegate adopts to take banners: the sizes a banner may have, and each banner, whose
// ownership it takes.
class ZARBannerAdLoaderDelegate {
public:
    virtual std::vector<DVAAdSize> validBannerSizesForAdLoader(const DVAAdLoader&) = 0;
    virtual void adLoaderDidReceiveZARBannerView(DVAAdLoader&, std::unique_ptr<ZARBannerView>) = 0;

protected:
    ~ZARBannerAdLoaderDelegate() = default;
};

// The banner formats' class for the loader.
std::shared_ptr<DVALoadableClass> ZARBannerViewLoadableClass();

// A banner the loader holds until its delegate takes it: a view has one owner, so the loader's shared
// ad is this carrier rather than the banner itself.
class ZARLoadableBannerView final : public DVALoadable {
public:
    explicit ZARLoadableBannerView(std::unique_ptr<ZARBannerView> banner) : m_banner(std::move(banner)) {}

    // Null once the delegate took it.
    ZARBannerView* bannerView() const { return m_banner.get(); }

    std::shared_ptr<DVALoadableClass> adClass() const override { return ZARBannerViewLoadableClass(); }
    bool hasValidConfigurationForRequestParameters(const platform::Dictionary*) override { return true; }
    // The banner keeps its own slot.
    void setSlot(std::shared_ptr<DVASlot>) override {}
    void setAdUnitID(std::string adUnitID) override;
    void setRootViewController(platform::ViewController* rootViewController) override;
    // Nothing to load: the completion runs on a later turn of the main loop.
    void
    loadAssetsWithCompletionHandler(std::function<void(std::optional<platform::Error>)> completion) override;
    // The delegate takes the banner, when it adopts ZARBannerAdLoaderDelegate.
    void adLoaderDidReceiveAd(DVAAdLoader& adLoader) override;

private:
    std::unique_ptr<ZARBannerView> m_banner;
};

} // namespace ads
