#pragma once

// The native ad as an adapter's network describes it, and what the SDK tells the adapter about it. A
// classic ad (app install, content, custom template) hears the SDK through its delegate; a unified ad
// offers the same operations itself. Every operation is optional: an adapter overrides what its ad
// offers, and the rest do what "not offered" does (nothing, or no answer). The SDK's native formats
// read the assets. Made by an adapter, shared with the mediated ad that wraps it; main thread only.

#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>

namespace platform {
class View;
class ViewController;
class ViewSlot;
} // namespace platform

namespace ads {

class DVAMAdapterNativeAd;

enum class DVAMAdapterNativeAdKind { AppInstall, Content, CustomTemplate, Unified };

// The asset views of a rendered ad, by asset name.
using DVAMAssetViews = std::map<std::string, platform::View*>;

// What the adapter of a classic native ad hears about it.
class DVAMediatedNativeAdDelegate {
public:
    virtual ~DVAMediatedNativeAdDelegate() = default;
    virtual void mediatedNativeAdDidRecordImpression(DVAMAdapterNativeAd&) {}
    virtual void mediatedNativeAdDidRecordClickOnAssetWithNameViewViewController(DVAMAdapterNativeAd&,
                                                                                 const std::string& /*name*/,
                                                                                 platform::View&,
                                                                                 platform::ViewController*)
    {
    }
    // A delegate that takes the asset views says so; any other hears the shorter form.
    virtual bool respondsToDidRenderInViewWithAssetViews() const { return false; }
    virtual void mediatedNativeAdDidRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
        DVAMAdapterNativeAd&, platform::View&, const DVAMAssetViews& /*clickable*/,
        const DVAMAssetViews& /*nonclickable*/, platform::ViewController*)
    {
    }
    virtual void mediatedNativeAdDidRenderInViewViewController(DVAMAdapterNativeAd&, platform::View&,
                                                               platform::ViewController*)
    {
    }
    virtual void mediatedNativeAdDidUntrackView(DVAMAdapterNativeAd&, platform::View&) {}
};

class DVAMAdapterNativeAd {
public:
    virtual ~DVAMAdapterNativeAd() = default;

    // Nothing for an ad of no kind the SDK shows.
    virtual std::optional<DVAMAdapterNativeAdKind> kind() const { return std::nullopt; }
    // A classic ad's delegate; null for none.
    virtual DVAMediatedNativeAdDelegate* mediatedNativeAdDelegate() const { return nullptr; }
    virtual std::optional<std::string> advertiser() const { return std::nullopt; }
    virtual platform::Dictionary extraAssets() const { return {}; }
    // The network's own media view, kept by the ad; null when it offers none.
    virtual platform::ViewSlot* mediaView() { return nullptr; }
    // Nothing: the ad does not say.
    virtual std::optional<bool> hasVideoContent() const { return std::nullopt; }

    // A unified ad's own operations.
    virtual bool respondsToDidRenderInView() const { return false; }
    virtual void didRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View&, const DVAMAssetViews& /*clickable*/, const DVAMAssetViews& /*nonclickable*/,
        platform::ViewController*)
    {
    }
    virtual bool respondsToDidRecordImpression() const { return false; }
    virtual void didRecordImpression() {}
    virtual bool respondsToDidRecordClickOnAsset() const { return false; }
    virtual void didRecordClickOnAssetWithNameViewViewController(const std::string& /*name*/, platform::View&,
                                                                 platform::ViewController*)
    {
    }
    virtual bool respondsToDidUntrackView() const { return false; }
    virtual void didUntrackView(platform::View&) {}
};

} // namespace ads
