#pragma once

// The native ad as an adapter's network describes it, and what the SDK tells the adapter about it. A
// classic ad (app install, content, custom template) hears the SDK through its delegate; a unified ad
// offers the same operations itself. Every operation is optional: an adapter overrides what its ad
// offers, and the rest do what "not offered" does (nothing, or no answer). The SDK's native formats
// read the assets. Made by an adapter, shared with the mediated ad that wraps it; main thread only.

#include "ads/native/DVANativeAdMediation.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
class ViewSlot;
} // namespace platform

namespace ads {

class DVAMAdapterNativeAd;
class DVANativeAdImage;

enum class DVAMAdapterNativeAdKind { AppInstall, Content, CustomTemplate, Unified };

// The asset views of a rendered ad, by asset name.
using DVAMAssetViews = DVANativeAssetViews;

// What the adapter of a classic native ad hears about it.
class DVAMediatedNativeAdDelegate {
public:
    virtual ~DVAMediatedNativeAdDelegate() = default;
    virtual void mediatedNativeAdDidRecordImpression(DVAMAdapterNativeAd&) {}
    // The asset name and the view are missing when the publisher reported the click.
    virtual void mediatedNativeAdDidRecordClickOnAssetWithNameViewViewController(
        DVAMAdapterNativeAd&, const std::optional<std::string>& /*name*/, platform::View*,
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
    virtual platform::Dictionary extraAssets() const { return {}; }

    // The assets. An app-install ad offers the headline, images, body, icon, call to action, star
    // rating, store and price; a content ad the headline, body, images, logo, call to action and
    // advertiser; a unified ad all but the logo.
    virtual std::optional<std::string> headline() const { return std::nullopt; }
    virtual std::vector<std::shared_ptr<DVANativeAdImage>> images() const { return {}; }
    virtual std::optional<std::string> body() const { return std::nullopt; }
    virtual std::shared_ptr<DVANativeAdImage> icon() const { return nullptr; }
    virtual std::shared_ptr<DVANativeAdImage> logo() const { return nullptr; }
    virtual std::optional<std::string> callToAction() const { return std::nullopt; }
    virtual std::optional<double> starRating() const { return std::nullopt; }
    virtual std::optional<std::string> store() const { return std::nullopt; }
    virtual std::optional<std::string> price() const { return std::nullopt; }
    virtual std::optional<std::string> advertiser() const { return std::nullopt; }
    // The network's own AdChoices and media views, kept by the ad; null when it offers none.
    virtual platform::ViewSlot* adChoicesView() { return nullptr; }
    virtual platform::ViewSlot* mediaView() { return nullptr; }
    // Nothing: the ad does not say.
    virtual std::optional<bool> hasVideoContent() const { return std::nullopt; }

    // A custom-template ad's template id (nothing: it fills no template), and its assets by name, the
    // images ready to show.
    virtual std::optional<std::string> customTemplateID() const { return std::nullopt; }
    virtual std::map<std::string, std::string> customTemplateStrings() const { return {}; }
    virtual std::map<std::string, std::shared_ptr<DVANativeAdImage>> customTemplateImages() const
    {
        return {};
    }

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
    virtual void didRecordClickOnAssetWithNameViewViewController(const std::optional<std::string>& /*name*/,
                                                                 platform::View*, platform::ViewController*)
    {
    }
    virtual bool respondsToDidUntrackView() const { return false; }
    virtual void didUntrackView(platform::View&) {}
};

} // namespace ads
