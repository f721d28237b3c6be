#pragma once

#include "ads/formats/DVAFormatEventLog.h"
#include "ads/formats/DVAInAppPurchase.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVAAdSize.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlotOwner.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAdConfiguration;
class DVAAdExposureMonitor;
class DVAAdLoaderOptions;
class DVABannerView;
class DVAVideoController;
class DVAVideoOptions;

// Told what becomes of a banner's loads. Every method is optional and runs on the main thread.
class DVABannerViewDelegate {
public:
    virtual ~DVABannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(DVABannerView&) {}
    virtual void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error&) {}
    virtual void adViewWillPresentScreen(DVABannerView&) {}
    virtual void adViewWillDismissScreen(DVABannerView&) {}
    virtual void adViewDidDismissScreen(DVABannerView&) {}
    virtual void adViewWillLeaveApplication(DVABannerView&) {}
};

// Told before a fluid banner takes the size its content asks for.
class DVAAdSizeDelegate {
public:
    virtual ~DVAAdSizeDelegate() = default;
    virtual void adViewWillChangeAdSizeTo(DVABannerView&, const DVAAdSize&) {}
};

// The banner ad a screen embeds. It owns one slot, shows the slot's ad view inside itself, answers
// the slot's questions (may a request go out, may the shown ad refresh, where is the banner, what
// surrounds it) and tells its delegate how each load ends. Its frame follows its ad size: a frame
// or bounds of another size makes that size the ad size, which reloads the current request when the
// points change.
//
// Owned like any view; its root view controller and delegates are held weakly, and its slot goes to
// its terminal state when the banner goes. Main thread only, but for bannerKey() and the view
// hierarchy it caches for the slot, which any thread may read.
class DVABannerView : public platform::View, public DVAAdMediationDelegate {
public:
    // A banner sized by its frame: a standard size when the frame's size is one, else a custom one.
    DVABannerView();
    explicit DVABannerView(const platform::Rect& frame);
    explicit DVABannerView(const DVAAdSize& adSize);
    DVABannerView(const DVAAdSize& adSize, const platform::Point& origin);
    DVABannerView(const platform::Rect& frame, const DVAAdSize& adSize);
    ~DVABannerView() override;

    std::string_view className() const override { return "DVABannerView"; }
    // "<DVABannerView: 0x…; frame = (x y; w h)>", as public log lines name the banner.
    std::string description() const;

    // The slot's ad type's size.
    DVAAdSize adSize() const;
    // An invalid size is logged and changes nothing.
    void setAdSize(const DVAAdSize&);
    // A frame whose size differs from the ad size's makes that size the ad size (a standard size of
    // those points, or a custom one; a fluid banner keeps its height); the frame then takes it.
    // These rules hold for every caller: the layout engine, autoresizing and animations too. Bounds of
    // the size the banner already has (every layout pass gives them again) change no ad size.
    void setFrame(const platform::Rect&) override;
    void setBounds(const platform::Rect&) override;
    // Anything but fully transparent shows the banner opaque.
    void setAlpha(double alpha) override;
    platform::Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

    const std::string& adUnitID() const { return m_adUnitID; }
    // Also starts reporting the banner's exposure under that ad unit.
    void setAdUnitID(std::string adUnitID);
    platform::ViewController* rootViewController() const { return m_rootViewController.get(); }
    void setRootViewController(platform::WeakPtr<platform::ViewController> controller);
    DVABannerViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVABannerViewDelegate> delegate) { m_delegate = delegate; }
    DVAAdSizeDelegate* adSizeDelegate() const { return m_adSizeDelegate.get(); }
    void setAdSizeDelegate(platform::WeakPtr<DVAAdSizeDelegate> delegate) { m_adSizeDelegate = delegate; }
    // Kept for in-app-purchase ads.
    DVAInAppPurchaseDelegate* inAppPurchaseDelegate() const { return m_inAppPurchaseDelegate.get(); }
    void setInAppPurchaseDelegate(platform::WeakPtr<DVAInAppPurchaseDelegate> delegate)
    {
        m_inAppPurchaseDelegate = delegate;
    }
    bool isAutoloadEnabled() const { return m_autoloadEnabled; }
    // Turning it on loads a plain request on the next turn of the main loop.
    void setAutoloadEnabled(bool enabled);

    // Loads a copy of the request after the next frame: later changes to `request` do not reach this
    // load. The copy carries the ad options' request parameters.
    void loadRequest(const DVARequest& request);
    // The publisher's ad options (one per option class), for the loads from now on.
    void setAdOptions(const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options);

    // The publisher's handle on the shown ad's video; the same object for the banner's life.
    DVAVideoController& videoController() const { return *m_videoController; }
    // The view the banner shows: the slot's ad view (null before the slot had one).
    platform::View* rootAdView() const { return m_rootAdView.get(); }
    void setRootAdView(platform::View* view);
    DVASlot& slot() const { return *m_slot; }
    // The slot's ad view's place taken by another network's view, while the slot mediates.
    platform::View* mediatedAdView() const;
    std::optional<std::string> adNetworkClassName() const;
    bool hasAutoRefreshed() const;

    // Kept for the SDK's banner cache, which alone reads it. Any thread.
    std::optional<platform::Dictionary> bannerKey() const;
    void setBannerKey(std::optional<platform::Dictionary> key);

    // A mediation adapter owns this banner and shows it for its network; set before the ad unit.
    void setMediated() { m_isMediated = true; }
    bool isMediated() const { return m_isMediated; }

    // For the SDK's own code: sizes applied without the public rules.
    void setAdSizeFromExternalCGSize(const platform::Size& size);
    // The public video controller serves the shown ad's (the ad view's, or a banner view's that shows
    // a mediated ad), and the ad's script hears the publisher's video options.
    void resetVideoController();
    // The publisher's video options among the ad options; null when none were given.
    const DVAVideoOptions* videoOptions() const;

    // What the banner hears from and answers its slot (through its slot owner, below).
    platform::ErrorOr<void> slotShouldLoadRequestError(DVASlot&, const DVARequest&);
    bool slotShouldReloadCurrentRequest(DVASlot&);
    std::optional<platform::Rect> frameInInterface() const;
    void slotDidReceiveAdView(DVASlot&, platform::View* adView) { setRootAdView(adView); }
    void setAdSizeAndReload(const DVAAdSize& size, bool reload);
    void slotContentSizeDidChange(DVASlot&, const platform::Size& size);
    void slotWillPresentScreen(DVASlot&);
    void slotWillDismissScreen(DVASlot&);
    void slotDidDismissScreen(DVASlot&);
    void slotWillLeaveApplication(DVASlot&);
    void slotFinishedLoadingAdContent(DVASlot&);
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error);
    // Where the banner sits among its ancestors, sent with each request.
    void cacheViewHierarchyInformationForSlot(DVASlot&);
    std::optional<platform::Dictionary> viewHierarchyInformationForSlot(DVASlot&);

    // The slot's optional questions, answered as a banner that does not take them; a subclass adds its
    // answers here (the slot asks through the banner's own owner object).
    virtual bool slotShouldPreemptInProgressRequest(DVASlot&) { return false; }
    virtual void slotWillLoadAdWithRequest(DVASlot&, const DVARequest&) {}
    virtual void slotWillResizeToAdSize(DVASlot&, const DVAAdSize&) {}
    virtual bool respondsToSlotDidReceiveAppEventWithInfo() const { return false; }
    virtual void slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& /*name*/,
                                                const std::optional<std::string>& /*info*/)
    {
    }
    // A banner that does not draw custom-rendered ads refuses them as an owner that does not answer.
    virtual platform::ErrorOr<void>
    slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot, const std::shared_ptr<DVAAd>& ad)
    {
        return m_slotOwner.DVASlotOwner::slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
    }
    // The sizes a response may choose among; none for a banner of one size.
    virtual std::vector<DVAAdSize> validAdSizes() const { return {}; }

    // The banner becomes the ad's mediation delegate.
    void slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad);

    // DVAAdMediationDelegate: a banner connector.
    std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const override
    {
        return DVAMediationConnectorKind::Banner;
    }

private:
    // The banner's answers as its slot's owner, apart from the banner itself: that interface's frame(),
    // bounds() and adSize() would hide the view's own.
    class SlotOwner final : public platform::Weakable, public DVASlotOwner {
    public:
        explicit SlotOwner(DVABannerView& banner) : m_banner(banner) {}
        platform::ErrorOr<void> slotShouldLoadRequestError(DVASlot& slot, const DVARequest& request) override
        {
            return m_banner.slotShouldLoadRequestError(slot, request);
        }
        bool slotShouldReloadCurrentRequest(DVASlot& slot) override
        {
            return m_banner.slotShouldReloadCurrentRequest(slot);
        }
        int64_t requestedAdType() const override { return 1; }
        void cacheViewHierarchyInformationForSlot(DVASlot& slot) override
        {
            m_banner.cacheViewHierarchyInformationForSlot(slot);
        }
        std::optional<platform::Dictionary> viewHierarchyInformationForSlot(DVASlot& slot) override
        {
            return m_banner.viewHierarchyInformationForSlot(slot);
        }
        void slotFinishedLoadingAdContent(DVASlot& slot) override
        {
            m_banner.slotFinishedLoadingAdContent(slot);
        }
        void slotDidFailToLoadAdContentWithError(DVASlot& slot, const platform::Error& error) override
        {
            m_banner.slotDidFailToLoadAdContentWithError(slot, error);
        }
        void slotWillProcessMediatedAdResponse(DVASlot& slot, const std::shared_ptr<DVAAd>& ad) override
        {
            m_banner.slotWillProcessMediatedAdResponse(slot, ad);
        }
        platform::ViewController* rootViewController() const override
        {
            return m_banner.rootViewController();
        }
        std::optional<platform::Rect> frame() const override { return m_banner.frame(); }
        std::optional<platform::Rect> bounds() const override { return m_banner.bounds(); }
        std::optional<DVAAdSize> adSize() const override { return m_banner.adSize(); }
        std::optional<platform::Rect> frameInInterface() const override
        {
            return m_banner.frameInInterface();
        }
        void slotDidReceiveAdView(DVASlot& slot, platform::View* adView) override
        {
            m_banner.slotDidReceiveAdView(slot, adView);
        }
        bool respondsToSetAdSizeAndReload() const override { return true; }
        void setAdSizeAndReload(const DVAAdSize& size, bool reload) override
        {
            m_banner.setAdSizeAndReload(size, reload);
        }
        void layoutSubviewsIfNeeded() override { m_banner.commonLayoutSubviews(); }
        void slotContentSizeDidChange(DVASlot& slot, const platform::Size& size) override
        {
            m_banner.slotContentSizeDidChange(slot, size);
        }
        void slotWillPresentScreen(DVASlot& slot) override { m_banner.slotWillPresentScreen(slot); }
        void slotWillDismissScreen(DVASlot& slot) override { m_banner.slotWillDismissScreen(slot); }
        void slotDidDismissScreen(DVASlot& slot) override { m_banner.slotDidDismissScreen(slot); }
        void slotWillLeaveApplication(DVASlot& slot) override { m_banner.slotWillLeaveApplication(slot); }
        bool slotShouldPreemptInProgressRequest(DVASlot& slot) override
        {
            return m_banner.slotShouldPreemptInProgressRequest(slot);
        }
        void slotWillLoadAdWithRequest(DVASlot& slot, const DVARequest& request) override
        {
            m_banner.slotWillLoadAdWithRequest(slot, request);
        }
        void slotWillResizeToAdSize(DVASlot& slot, const DVAAdSize& size) override
        {
            m_banner.slotWillResizeToAdSize(slot, size);
        }
        bool respondsToSlotDidReceiveAppEventWithInfo() const override
        {
            return m_banner.respondsToSlotDidReceiveAppEventWithInfo();
        }
        void slotDidReceiveAppEventWithInfo(DVASlot& slot, const std::string& name,
                                            const std::optional<std::string>& info) override
        {
            m_banner.slotDidReceiveAppEventWithInfo(slot, name, info);
        }
        platform::ErrorOr<void>
        slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot,
                                                          const std::shared_ptr<DVAAd>& ad) override
        {
            return m_banner.slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
        }
        std::vector<DVAAdSize> validAdSizes() const override { return m_banner.validAdSizes(); }

    private:
        DVABannerView& m_banner;
    };

    void commonInitWithAdSize(const DVAAdSize& adSize);
    platform::Dictionary eventLogIdentity() const;
    void commonLayoutSubviews();
    // Tells the delegate on the main thread, unless the banner is gone by then.
    void tellDelegate(void (DVABannerViewDelegate::*event)(DVABannerView&));

    SlotOwner m_slotOwner{*this};
    DVAFormatEventLog m_eventLog{"bannerview", [this] { return eventLogIdentity(); }};
    std::unique_ptr<DVAAdExposureMonitor> m_adExposureMonitor;
    bool m_isMediated{false};
    std::unique_ptr<DVAAdConfiguration> m_adConfiguration;
    std::shared_ptr<DVASlot> m_slot;
    // Shared, since a banner that shows this banner serves its ad's video through this controller.
    std::shared_ptr<DVAVideoController> m_videoController;
    platform::WeakPtr<platform::View> m_rootAdView;
    bool m_hasLoadedAd{false};
    bool m_hasInitialized{false};
    // Lets the next frame take the size setAdSizeAndReload worked out.
    bool m_setAdSizeAndReloadWasCalled{false};
    bool m_autoloadEnabled{false};
    std::string m_adUnitID;
    platform::WeakPtr<platform::ViewController> m_rootViewController;
    platform::WeakPtr<DVABannerViewDelegate> m_delegate;
    platform::WeakPtr<DVAAdSizeDelegate> m_adSizeDelegate;
    platform::WeakPtr<DVAInAppPurchaseDelegate> m_inAppPurchaseDelegate;
    // The slot's ad view while another view shows in its place.
    std::unique_ptr<platform::View> m_parkedSlotAdView;

    mutable platform::Mutex m_lock;
    std::optional<platform::Dictionary> m_viewHierarchy GUARDED_BY(m_lock);
    std::optional<platform::Dictionary> m_bannerKey GUARDED_BY(m_lock);
};

} // namespace ads
