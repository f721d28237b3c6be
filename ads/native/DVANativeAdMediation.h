#pragma once

// How a native ad reaches the mediated ad it shows: a network's ad that an adapter delivered, wrapped
// by the mediation library (above this one), or the SDK's own ad served through its own adapter. The
// native ad reports its impression, clicks, renders and untracking through it, and asks it whether
// the adapter counts clicks and impressions itself. Also what a network's ad shows, read once when a
// native format is built from it, and the names of the notifications an adapter posts for its ad's
// events, which that native ad observes. Shared-owned by the native ad; main thread only.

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

class DVAMediaContentDisplaying;
class DVANativeAdImage;

inline constexpr const char* kDVAMediatedNativeAdDidRecordImpressionNotification =
    "DVAMediatedNativeAdDidRecordImpressionNotification";
inline constexpr const char* kDVAMediatedNativeAdDidRecordClickNotification =
    "DVAMediatedNativeAdDidRecordClickNotification";
inline constexpr const char* kDVAMediatedNativeAdWillPresentScreenNotification =
    "DVAMediatedNativeAdWillPresentScreenNotification";
inline constexpr const char* kDVAMediatedNativeAdWillDismissScreenNotification =
    "DVAMediatedNativeAdWillDismissScreenNotification";
inline constexpr const char* kDVAMediatedNativeAdDidDismissScreenNotification =
    "DVAMediatedNativeAdDidDismissScreenNotification";
inline constexpr const char* kDVAMediatedNativeAdWillLeaveApplicationNotification =
    "DVAMediatedNativeAdWillLeaveApplicationNotification";

// The asset views of a rendered ad, by asset id.
using DVANativeAssetViews = std::map<std::string, platform::View*>;

class DVANativeAdMediation {
public:
    virtual ~DVANativeAdMediation() = default;

    virtual bool adapterHandlesUserClicks() const = 0;
    virtual bool adapterHandlesUserImpressions() const = 0;

    // The SDK saw the impression, or a click on an asset (the name and the view may be missing when
    // the publisher reports the click).
    virtual void reportImpression() = 0;
    virtual void reportClickOnAssetWithNameViewViewController(const std::optional<std::string>& name,
                                                              platform::View* view,
                                                              platform::ViewController* viewController) = 0;
    // The adapter announced a click or an impression of its own.
    virtual void reportAdNetworkClick() = 0;
    virtual void reportAdNetworkImpression() = 0;
    virtual void reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View& view, const DVANativeAssetViews& clickable, const DVANativeAssetViews& nonclickable,
        platform::ViewController* viewController) = 0;
    virtual void reportMediatedAdShouldUntrackView(platform::View& view) = 0;
};

// What a network's native ad shows, as a native format takes it over.
struct DVANativeAdMediatedAssets {
    std::string adNetworkClassName;
    platform::Dictionary extraAssets;
    std::optional<std::string> headline;
    std::optional<std::string> callToAction;
    std::optional<std::string> body;
    std::optional<std::string> store;
    std::optional<std::string> price;
    std::optional<std::string> advertiser;
    double starRating{0};
    // Shown as they are; the native ad loads none of them.
    std::vector<std::shared_ptr<DVANativeAdImage>> images;
    // The app-install ad's icon, or the content ad's logo.
    std::shared_ptr<DVANativeAdImage> iconOrLogo;
    // The network's AdChoices view, kept by its ad; null when it offers none.
    platform::ViewSlot* adChoicesView{nullptr};
    std::shared_ptr<DVAMediaContentDisplaying> mediaContent;
    // The object the adapter posts its ad's notifications with; null for none.
    const void* notificationObject{nullptr};
    // A custom-template ad's template id and its assets by name.
    std::string customTemplateID;
    std::map<std::string, std::string> customTemplateStrings;
    std::map<std::string, std::shared_ptr<DVANativeAdImage>> customTemplateImages;
};

} // namespace ads
