#pragma once

// The model behind every native ad the ad server renders: the base of the content, app-install and
// custom-template formats, and what the unified format wraps. It keeps the ad's JSON, reads the keys
// all formats share, tracks the loading of the assets its format starts, and reports clicks,
// impressions and the downloaded impression through the native ad script that runs in the page of
// its slot's ad view (the script gets the ad's JSON as a JSON argument, never as script text). It
// also runs the custom 1.5-click, in which a click first arrives unconfirmed and the publisher
// confirms it with a tap on a view of its choice.
//
// Shared-owned: the ad loader, the publisher and a unified ad hold it; a view policy binds it to a
// view. Delegates, the root view controller and the view policy are held weakly. Main thread only:
// public calls, every delegate call and the state of the 1.5-click and the asset loading.

#include "ads/loading/DVAAdLoaderConfiguration.h"
#include "ads/loading/DVALoadable.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotOwner.h"
#include "ads/native/DVANativeAdMediation.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class View;
class ViewController;
class ViewSlot;
} // namespace platform

namespace ads {

class DVAMediaContentDisplaying;
class DVANativeAd;
class DVANativeAdViewPolicy;
class DVANativeClickConfirmingViewMonitor;
class DVAVideoController;

// The asset view ids of the media view ("2011" app install, "1009" content, "3010" unified) and of
// the AdChoices view ("2012", "1010", "3013").
bool DVAIsMediaViewAssetID(std::string_view assetID);
bool DVAIsAdChoicesViewAssetID(std::string_view assetID);

// The application's native-ad statistics records kept under the template id whose "ad_unit_id" is
// the ad unit's; nothing when there are none.
std::optional<platform::Array> DVANativeAdStatisticsForAdUnit(const std::string& adUnitID,
                                                              const std::string& templateID);

// Every method is optional; each is called on the main thread with the ad.
class DVANativeAdDelegate {
public:
    virtual void nativeAdDidRecordImpression(DVANativeAd&) {}
    virtual void nativeAdDidRecordClick(DVANativeAd&) {}
    virtual void nativeAdWillPresentScreen(DVANativeAd&) {}
    virtual void nativeAdWillDismissScreen(DVANativeAd&) {}
    virtual void nativeAdDidDismissScreen(DVANativeAd&) {}
    virtual void nativeAdWillLeaveApplication(DVANativeAd&) {}

protected:
    ~DVANativeAdDelegate() = default;
};

// Hears the custom 1.5-click: a click that waits for the publisher's confirmation, and its end.
class DVANativeAdUnconfirmedClickDelegate {
public:
    virtual void nativeAdDidReceiveUnconfirmedClickOnAssetID(DVANativeAd&, const std::string& /*assetID*/) {}
    virtual void nativeAdDidCancelUnconfirmedClick(DVANativeAd&) {}

protected:
    ~DVANativeAdUnconfirmedClickDelegate() = default;
};

class DVANativeAd : public platform::Weakable,
                    public DVALoadable,
                    public DVASlotOwner,
                    public std::enable_shared_from_this<DVANativeAd> {
public:
    using AssetLoadCompletionHandler = std::function<void(std::optional<platform::Error>)>;

    static constexpr const char* kOnePointFiveClickSetting = "dvas:native:custom_one_point_five_click:enable";
    static constexpr const char* kStatisticsMaxCountSetting = "dva:native_ad_statistics_max_count";
    static constexpr int64_t kDefaultStatisticsMaxCount = 10;

    ~DVANativeAd() override;

    // The native ad support page the ad loader runs each ad through before it is built.
    static std::optional<platform::URL> supportHTMLURL();

    DVANativeAdDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVANativeAdDelegate> delegate) { m_delegate = delegate; }
    DVANativeAdUnconfirmedClickDelegate* unconfirmedClickDelegate() const
    {
        return m_unconfirmedClickDelegate.get();
    }
    void setUnconfirmedClickDelegate(platform::WeakPtr<DVANativeAdUnconfirmedClickDelegate> delegate)
    {
        m_unconfirmedClickDelegate = delegate;
    }
    // Also the controller the slot presents the ad's full-screen content from.
    platform::ViewController* rootViewController() const override { return m_rootViewController.get(); }
    const std::optional<std::string>& adUnitID() const { return m_adUnitID; }
    // The ad's JSON as received.
    const platform::Dictionary& adConfiguration() const { return m_adConfiguration; }
    const std::shared_ptr<DVASlot>& slot() const { return m_slot; }
    const std::string& adNetworkClassName() const { return m_adNetworkClassName; }
    // A mediated ad's extra assets; empty for an ad the ad server rendered.
    const platform::Dictionary& extraAssets() const { return m_extraAssets; }

    // The mediated ad this one reports through: the network's ad it was built from, or, for an ad the
    // SDK's own adapter served, the wrapper the waterfall hung its callbacks on. Null otherwise.
    const std::shared_ptr<DVANativeAdMediation>& mediatedNativeAd() const { return m_mediatedNativeAd; }
    void setMediatedNativeAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                             std::string adNetworkClassName);

    // From the ad's JSON.
    const std::set<std::string>& thirdPartyClickTrackingURLs() const { return m_thirdPartyClickTrackingURLs; }
    const std::optional<std::string>& doruvaClickTrackingURLString() const
    {
        return m_doruvaClickTrackingURLString;
    }
    const std::optional<platform::Array>& clickActions() const { return m_clickActions; }
    // The view policy starts Viewability only for an ad that has them.
    const std::optional<platform::Dictionary>& viewabilityConfigurations() const
    {
        return m_viewabilityConfigurations;
    }
    const std::optional<std::string>& debugSignalInformation() const { return m_debugSignalInformation; }
    bool customOnePointFiveClickWhitelisted() const { return m_customOnePointFiveClickWhitelisted; }
    bool publisherRenderAdChoicesAllowed() const { return m_publisherRenderAdChoicesAllowed; }
    void setPublisherRenderAdChoicesAllowed(bool allowed) { m_publisherRenderAdChoicesAllowed = allowed; }
    bool publisherClickReportingAllowed() const { return m_publisherClickReportingAllowed; }
    bool publisherTouchReportingAllowed() const { return m_publisherTouchReportingAllowed; }
    bool publisherImpressionReportingAllowed() const { return m_publisherImpressionReportingAllowed; }
    // The AdChoices corner the publisher prefers: 0 top right, 1 top left, 2 bottom right, 3 bottom left.
    int64_t attributionCorner() const { return m_attributionCorner; }

    // The policy that binds the ad to a view, held weakly.
    std::shared_ptr<DVANativeAdViewPolicy> nativeAdViewPolicy() const { return m_nativeAdViewPolicy.lock(); }
    void setNativeAdViewPolicy(std::weak_ptr<DVANativeAdViewPolicy> policy)
    {
        m_nativeAdViewPolicy = std::move(policy);
    }

    // What the formats answer; the base has none of it.
    virtual std::string adFormatTemplateID() const { return {}; }
    // The names of the assets whose failure fails the ad's load.
    virtual std::set<std::string> requiredAssets() const { return {}; }
    // The views a view policy places over the publisher's ad view: the AdChoices badge and the overlay.
    // The ad keeps each in its slot while it is not placed; null when the ad has none.
    virtual platform::ViewSlot* adChoicesContentView() { return nullptr; }
    virtual platform::ViewSlot* overlayViewSlot() { return nullptr; }
    virtual std::shared_ptr<DVAMediaContentDisplaying> mediaContent() const { return nullptr; }
    virtual DVAVideoController* videoController() const { return nullptr; }

    // DVALoadable. Formats that extend setSlot call this first.
    std::shared_ptr<DVALoadableClass> adClass() const override { return nullptr; }
    bool hasValidConfigurationForRequestParameters(const platform::Dictionary*) override { return true; }
    void setSlot(std::shared_ptr<DVASlot> slot) override;
    void setAdUnitID(std::string adUnitID) override { m_adUnitID = std::move(adUnitID); }
    // Kept weakly and given to the slot's ad view, which presents from it.
    void setRootViewController(platform::ViewController* rootViewController) override;
    // Records the handler and, on a later turn of the main queue, completes every handler once every
    // requested asset has finished (at once when none was requested). A format calls this first, then,
    // while shouldLoadAssets() still holds, requests the assets it loads.
    void loadAssetsWithCompletionHandler(AssetLoadCompletionHandler completion) override;
    void adLoaderDidReceiveAd(DVAAdLoader&) override {}

    // Clicks and impressions.
    // The click path: a view the publisher confirms a waiting click with confirms it; any other click
    // cancels a waiting one; then the native script hears of the click on the asset with the
    // environment, the ad's JSON and the click's own record. Nothing for a null asset name.
    void performClickOnViewAssetNameEnvironment(platform::View* view,
                                                const std::optional<std::string>& assetName,
                                                const platform::Dictionary& environment);
    // Once per ad.
    void recordImpressionWithEnvironment(const platform::Dictionary& environment);
    bool hasRecordedImpression() const { return m_hasRecordedImpression; }
    // Once per ad; the formats call it when they hand the ad to the loader's delegate.
    void pingDownloadedImpressionURLs();
    // The publisher's own reports, each allowed by the ad's JSON; otherwise, and for null data, a public
    // log line says why nothing happens.
    void performClickWithData(const std::optional<platform::Dictionary>& clickData);
    void reportTouchEventWithData(const std::optional<platform::Dictionary>& touchData);
    // Whether the ad has recorded its impression afterwards.
    bool recordImpressionWithData(const std::optional<platform::Dictionary>& impressionData);

    // A view policy bound the ad to a view, or let it go: the mediated ad hears it; nothing happens for
    // an ad the ad server rendered.
    void reportDidLoadInViewClickableAssetViewsNonclickableAssetViews(
        platform::View& view, const DVANativeAssetViews& clickable, const DVANativeAssetViews& nonclickable);
    void reportDidUnloadFromView(platform::View& view);

    // The ad's statistics record (the format views report whether the media view is used); filed with
    // the application's native-ad statistics when the ad goes. Nothing is recorded before the ad unit
    // id is set.
    void reportIsMediaContentRendered(bool usesMediaView);
    const platform::Dictionary& statistics() const { return m_statistics; }

    // Asset bookkeeping, for the formats.
    bool shouldLoadAssets() const;
    void addAssetWithNameToRequestedAssets(const std::string& name);
    void finishedLoadingAssetWithName(const std::string& name);
    // Fails the load with request error 11 when the asset is required; an optional one counts as done.
    void failedToLoadAssetWithName(const std::string& name);

    // Custom 1.5-click.
    // A tap on the view confirms a waiting click; the view belongs to the ad that registered it last.
    void registerClickConfirmingView(platform::View& view);
    void unregisterClickConfirmingView();
    DVANativeClickConfirmingViewMonitor& clickConfirmingViewMonitor() const
    {
        return *m_clickConfirmingViewMonitor;
    }
    bool publisherOptsInCustomOnePointFiveClick() const;
    void setPublisherOptsInCustomOnePointFiveClick(bool optsIn);
    bool clickNeedsConfirming() const;
    std::optional<std::string> unconfirmedClickIdentifier() const;
    // Seconds since 1970; 0 when no click waits.
    double unconfirmedClickTimestamp() const;
    // The setting (absent or true), the server (the ad's JSON) and the publisher all allow it.
    bool isCustomOnePointFiveClickEligible() const;
    // Seconds since the unconfirmed click; 0 without a time stamp.
    double confirmationClickTimeInterval() const;
    // Tells the native script that the waiting click is confirmed.
    void confirmClick();
    void cancelUnconfirmedClick();
    // Forgets the waiting click and lets go of the confirming view.
    void resetUnconfirmedClick();

    // DVASlotOwner, once the ad has its slot: the slot's screen events, impression and click reach the
    // delegate.
    void slotWillPresentScreen(DVASlot&) override;
    void slotWillDismissScreen(DVASlot&) override;
    void slotDidDismissScreen(DVASlot&) override;
    void slotWillLeaveApplication(DVASlot&) override;
    void slotDidRecordImpression(DVASlot&) override;
    void slotDidRecordClick(DVASlot&) override;
    // Starts a 1.5-click from click info with "asset_id", "id" and "timestamp" (seconds since 1970).
    void slotDidReceiveUnconfirmedClickWithClickInfo(DVASlot&,
                                                     const platform::Dictionary& clickInfo) override;

protected:
    // Reads the common keys of the ad's JSON and the AdChoices corner of the options.
    DVANativeAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options);
    // An ad built from a network's ad: no JSON, so no script call is ever made; the mediated ad hears
    // the clicks and the impression.
    DVANativeAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                const DVANativeAdMediatedAssets& assets, const DVAAdConfiguration& options);
    // The network's announcements of its ad's impression and click reach the mediated ad, its screen
    // events the delegate, each on the main thread. Called once the ad is shared-owned.
    void observeNotificationsFromMediatedNativeAd();

private:
    void readAttributionCorner(const DVAAdConfiguration& options);
    void forwardToDelegate(void (DVANativeAdDelegate::*event)(DVANativeAd&));
    void notifyLoadingDelegateIfAllRequestedAssetsHaveLoaded();
    void callAndClearAssetLoadCompletionHandlersWithError(const std::optional<platform::Error>& error);
    void callScriptFunctionWithJSON(std::string_view function, const platform::Dictionary& argument);
    void fileStatistics();

    bool m_hasRecordedImpression{false};
    bool m_hasRecordedDownloadedImpression{false};
    std::set<std::string> m_requestedAssets;
    std::set<std::string> m_completedAssets;
    // The outcome once a required asset failed; every handler, even one recorded later, gets it.
    std::optional<platform::Error> m_requiredAssetError;

    bool m_assetLoadingStarted{false};
    std::vector<AssetLoadCompletionHandler> m_assetLoadCompletionHandlers;
    bool m_publisherOptsInCustomOnePointFiveClick{false};
    bool m_clickNeedsConfirming{false};
    double m_unconfirmedClickTimestamp{0};
    std::optional<std::string> m_unconfirmedClickIdentifier;

    bool m_customOnePointFiveClickWhitelisted{false};
    bool m_publisherRenderAdChoicesAllowed{false};
    bool m_publisherClickReportingAllowed{false};
    bool m_publisherTouchReportingAllowed{false};
    bool m_publisherImpressionReportingAllowed{false};
    platform::WeakPtr<DVANativeAdDelegate> m_delegate;
    platform::WeakPtr<DVANativeAdUnconfirmedClickDelegate> m_unconfirmedClickDelegate;
    platform::WeakPtr<platform::ViewController> m_rootViewController;
    std::string m_adNetworkClassName;
    std::optional<std::string> m_adUnitID;
    const platform::Dictionary m_adConfiguration;
    // False for an ad built from a network's ad, which has no JSON.
    const bool m_hasAdConfiguration;
    platform::Dictionary m_extraAssets;
    std::shared_ptr<DVANativeAdMediation> m_mediatedNativeAd;
    const void* m_mediatedNotificationObject{nullptr};
    std::vector<std::unique_ptr<platform::ObserverToken>> m_mediatedAdObservers;
    std::shared_ptr<DVASlot> m_slot;
    std::set<std::string> m_thirdPartyClickTrackingURLs;
    std::optional<std::string> m_doruvaClickTrackingURLString;
    std::optional<platform::Array> m_clickActions;
    std::optional<platform::Dictionary> m_viewabilityConfigurations;
    int64_t m_attributionCorner{0};
    std::optional<std::string> m_debugSignalInformation;
    platform::Dictionary m_statistics;
    std::weak_ptr<DVANativeAdViewPolicy> m_nativeAdViewPolicy;
    const std::unique_ptr<DVANativeClickConfirmingViewMonitor> m_clickConfirmingViewMonitor;
};

} // namespace ads
