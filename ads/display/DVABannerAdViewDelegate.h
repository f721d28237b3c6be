#pragma once

// The ad-view delegate that binds a slot's ad view to its DVASlot: the web view's load events become
// slot events (valid ad, failure, content size), impressions and clicks the ad view records go to
// the slot's ad-event delegate, and a finished load is held back while the ad's page asks for a
// delay. It also is the slot as the opener sees it (state, last load, clicks), and keeps the page's
// timings (its finished load, its "instrument" messages) in the slot's CSI hub.
//
// DVAAdNetworkJavaScriptAdViewDelegate serves ads an ad network delivers as script with a passback
// address: their load counts only once the ad view shows drawn pixels in the engine's picture of the
// page (polled every 0.2 s, given up after about 20 s, or at once on an engine that draws no pixels),
// and a navigation to the passback address fails the request.
//
// Besides the base dmsg handlers it carries those bound to the slot: app events, ad metadata, the
// full-screen ad's properties and the page's load delays.
//
// Made and owned by the ad view the slot binds (DVASlotAdView::useBannerAdViewDelegate); holds the
// slot and the ad view weakly. Main thread only.

#include "ads/core/DVADelayPageDMSGHandlers.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVAAdViewPicture.h"
#include "ads/display/DVACSIHubTimings.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/Timer.h"

#include <functional>
#include <memory>
#include <optional>

namespace ads {

class DVABannerAdViewDelegate : public DVAAdViewDelegate,
                                public DVAOpenerSlot,
                                public DVADelayPageLoadDMSGHandlerDelegate {
public:
    DVABannerAdViewDelegate(std::weak_ptr<DVASlot> slot, DVAAdView& adView,
                            std::unique_ptr<DVAOpener> opener);

    bool isLoadDelayed() const { return m_loadDelayed; }
    bool isLoadFinished() const { return m_loadFinished; }

    // DVADelayPageLoadDMSGHandlerDelegate. The page's delay count changed: a finished load held back
    // while the count was above 0 is reported once it returns to 0. A cancelled delay fails the load.
    void loadHandlerDidChangeDelayFromTo(DVADelayPageLoadDMSGHandler&, int64_t oldCount,
                                         int64_t newCount) override;
    void loadHandlerDidCancel(DVADelayPageLoadDMSGHandler&) override;

    // DVAAdViewEventDelegate. A failed load fails the slot's load in flight; the ad view's page ending
    // while its ad is shown ends the shown ad (DVASlot::shownAdDidEnd).
    void adViewDidFinishLoad(DVAAdView&) override;
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error&) override;
    void adViewWebProcessDidTerminate(DVAAdView&) override;
    void adViewContentSizeDidChange(DVAAdView&, const platform::Size&) override;
    void adViewDidLoadVideoWithSize(DVAAdView&, const platform::Size&) override;
    void adViewDidRecordImpression(DVAAdView&) override;
    void adViewDidRecordClick(DVAAdView&) override;
    void adViewDidReceiveUnconfirmedClickWithClickInfo(DVAAdView&, const platform::Dictionary&) override;

    // DVACSIDMSGHandlerDelegate: the page's timings land in the slot's CSI hub; null once the slot
    // has gone.
    DVACSIDMSGTimings* CSIForDMSGHandler(DVACSIDMSGHandler&) override;

    // DVAOpenerSlot: the slot's answers, as long as it lives.
    DVASlotState state() const override;
    uint64_t timeLastLoaded() const override;
    void adWasClicked() override;
    void pingClickURLs() override;
    void adWillLeaveApplication() override;
    void willLeaveAppDueToClick() override;
    std::shared_ptr<DVAStatisticDictionary> adStatistics() const override;
    std::shared_ptr<DVASlot> slot() const override { return m_slot.lock(); }
    platform::URL gestureClickURLWithURL(const platform::URL& url) override;
    void setReloadable(bool reloadable) override;
    void deactivateReloadTimer() override;
    void scheduleAdReloadTimer() override;
    bool hasPlacement() const override;
    bool isSlotAdView(const DVADMSGAdView& adView) const override;
    bool isInterstitial() const override;
    void MRAIDAdDidLoad() override;
    void handleErrorAction(const std::string& message, const std::string& action) override;
    void unloadAdView(DVADMSGAdView& adView) override;
    void slotDidChangeAdMetadataWithInfo(const std::string& name, const std::string& info) override;
    void slotDidReceiveAppEventWithInfo(const std::string& name,
                                        const std::optional<std::string>& info) override;

protected:
    DVAAdView* adView() const { return m_adView.get(); }

private:
    void reportFinishedLoad(DVAAdView&);
    // The delay handler's answers reach the page's ad view on the next main-queue turn while
    // "enable_sync_dmsg" is on (the default), at once otherwise.
    void runForAdView(std::function<void(DVABannerAdViewDelegate&, DVAAdView&)> work);

    std::weak_ptr<DVASlot> m_slot;
    platform::WeakPtr<DVAAdView> m_adView;
    // The page's timings as the slot's CSI hub keeps them.
    DVACSIHubTimings m_CSITimings;
    bool m_loadDelayed{false};
    bool m_loadFinished{false};
};

class DVAAdNetworkJavaScriptAdViewDelegate final : public DVABannerAdViewDelegate {
public:
    static constexpr std::chrono::milliseconds kRenderingCheckInterval{200};
    // Empty checks after which the ad counts as failed (about 20 s).
    static constexpr int kMaximumEmptyRenderingChecks = 100;

    // Whether the ad view shows more than its background, answered later; the picture the engine
    // takes of the page (DVACheckRenderedContentOfAdView) unless a test gives its own.
    using RenderedContentCheck = std::function<void(DVAAdView&, std::function<void(DVARenderedContent)>)>;

    DVAAdNetworkJavaScriptAdViewDelegate(std::weak_ptr<DVASlot> slot, DVAAdView& adView,
                                         std::unique_ptr<DVAOpener> opener,
                                         std::optional<platform::URL> passbackURL,
                                         RenderedContentCheck renderedContentCheck = nullptr);
    ~DVAAdNetworkJavaScriptAdViewDelegate() override;

    const std::optional<platform::URL>& passbackURL() const { return m_passbackURL; }
    bool wasPassbackReceived() const { return m_wasPassbackReceived; }
    bool isPassbackRequest(const platform::URLRequest&) const;

    bool adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                                      platform::NavigationType) override;
    void adViewDidFinishLoad(DVAAdView&) override;

private:
    void startRenderingTimer();
    void stopRenderingTimer();
    // Whether the poll still serves an ad: this delegate is the ad view's, and its slot still renders.
    bool isCheckingTheAdBeingRendered(DVAAdView&) const;
    void checkIsContentRenderedInAdView();
    void didCheckRenderedContent(DVARenderedContent);

    std::optional<platform::URL> m_passbackURL;
    RenderedContentCheck m_renderedContentCheck;
    bool m_wasPassbackReceived{false};
    bool m_renderingCheckHasStarted{false};
    // A check whose picture has not come yet: the next tick waits for it.
    bool m_renderingCheckInFlight{false};
    int m_checkRenderingCount{0};
    std::shared_ptr<platform::Timer> m_checkRenderingTimer;
};

} // namespace ads
