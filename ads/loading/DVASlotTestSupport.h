/*
 * Stands in for the slot's neighbours in its tests, so each test can drive a DVASlot step by step
 * and check what it asked for. SlotFixture registers a recording URL builder, fetcher and display
 * maker before it creates the slot, so the slot picks them up from creation. It then makes a
 * RecordingOwner the slot's owner. A load goes to the builder, which keeps the requester without
 * answering. The test answers it, the fetcher records the ad and its delegate, and the test fills
 * the ad and hands it back through that delegate. Ad views and monitors made on the way are kept
 * by the maker for later checks.
 */
#pragma once

// What the slot's tests stand in for around a slot: the SDK core that builds ad URLs, the fetcher,
// the ad view and monitors the display library makes, and the owner, each recording what it is
// asked; and a fixture that registers them while one slot lives. Main thread only; included by the
// loading library's tests alone.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAutoClickProtection.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ads {

// A plain view that records what the slot asks of it as its ad view, and what it tells its page in
// the order told.
class DVARecordingSlotAdView final : public platform::View, public DVASlotAdView {
public:
    using platform::View::View;

    // One entry per page call. Fields a kind does not use stay empty: parameters for "script" and
    // "call", arguments for all but "call".
    struct PageCall {
        std::string kind; // "post", "dispatch", "script" or "call"
        std::string name; // the script itself for "script", the function path for "call"
        platform::Dictionary parameters;
        platform::Array arguments; // of a "call"
    };
    // Filters pageCalls by kind in recorded order and keeps duplicates. For example, after post
    // "a", script "x" and post "b", names("post") gives {"a", "b"}.
    std::vector<std::string> names(const std::string& kind) const
    {
        std::vector<std::string> result;
        for (const auto& call : pageCalls)
            if (call.kind == kind)
                result.push_back(call.name);
        return result;
    }
    // Matches on name alone across every kind, so a "script" whose text equals a notification name
    // is returned with the posts of that name.
    std::vector<PageCall> callsNamed(const std::string& name) const
    {
        std::vector<PageCall> result;
        for (const auto& call : pageCalls)
            if (call.name == name)
                result.push_back(call);
        return result;
    }

    // The recording view is both the platform view and the ad view, so it hands back itself.
    platform::View& view() override { return *this; }
    // An empty private subclass member that lives exactly as long as this view.
    DVADMSGAdView& DMSGAdView() override { return m_DMSGAdView; }
    // Appends rather than replaces, so ads keeps every ad set, oldest first.
    void setAd(std::shared_ptr<const DVAAd> ad) override { ads.push_back(std::move(ad)); }
    void setScrollEnabled(bool enabled) override { scrollEnabled = enabled; }
    void setViewController(platform::ViewController*) override {}
    void setAdDebugDialogString(std::optional<std::string> text) override
    {
        debugDialogString = std::move(text);
    }
    void setOpenerAutoClickProtection(std::shared_ptr<DVAAutoClickProtection> protection) override
    {
        autoClickProtection = std::move(protection);
    }
    // Returns whatever the test put in position, which is nullopt until set.
    std::optional<platform::Dictionary> positionInMainScreen() override { return position; }
    bool touched() const override { return m_touched; }
    void setTouched(bool touched) override { m_touched = touched; }
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }
    platform::Size adResponseSize() const override { return m_adResponseSize; }
    void setAdResponseSize(platform::Size size) override { m_adResponseSize = size; }
    // Only counts moves; the placement view is not kept.
    void didMoveToPlacement(platform::View&) override { ++placements; }
    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& userInfo) override
    {
        // A missing userInfo is recorded as an empty dictionary, so it cannot be told apart from
        // an empty one.
        pageCalls.push_back({"post", name, userInfo.value_or(platform::Dictionary())});
    }
    void dispatchSDKEventParameters(const std::string& name,
                                    const std::optional<platform::Dictionary>& parameters) override
    {
        pageCalls.push_back({"dispatch", name, parameters.value_or(platform::Dictionary())});
    }
    void executeJavaScriptAsynchronouslyFromString(std::string script) override
    {
        pageCalls.push_back({"script", std::move(script), {}});
    }
    void callScriptFunctionAsynchronously(const std::string& functionPath, platform::Array arguments) override
    {
        pageCalls.push_back({"call", functionPath, {}, std::move(arguments)});
    }
    void useBannerAdViewDelegate(const std::shared_ptr<DVASlot>&) override { delegates.push_back("banner"); }
    void useAdNetworkJavaScriptAdViewDelegate(const std::shared_ptr<DVASlot>&,
                                              std::optional<platform::URL> passbackURL) override
    {
        // Without a passback URL this records "script " with a trailing space.
        delegates.push_back("script " + (passbackURL ? passbackURL->absoluteString() : std::string()));
    }
    void dropDelegate() override { delegates.push_back("none"); }

    std::vector<std::shared_ptr<const DVAAd>> ads;
    // Stays nullopt until the slot sets it, which separates "never set" from false.
    std::optional<bool> scrollEnabled;
    std::optional<std::string> debugDialogString;
    std::shared_ptr<DVAAutoClickProtection> autoClickProtection;
    std::optional<platform::Dictionary> position;
    int placements{0};
    std::vector<PageCall> pageCalls;
    std::vector<std::string> delegates;

private:
    class DMSGAdViewPart final : public DVADMSGAdView {};
    DMSGAdViewPart m_DMSGAdView;
    bool m_touched{false};
    // Starts true, so the slot sees the view as visible unless a test says otherwise.
    bool m_visible{true};
    platform::Size m_adResponseSize;
};

// A monitor the test fires; it records how it was made and started.
class DVARecordingImpressionMonitor final : public DVAImpressionMonitoring {
public:
    // Kept weak; reportImpression looks it up each time it fires.
    void setDelegate(platform::WeakPtr<DVAImpressionMonitoringDelegate> delegate) override
    {
        m_delegate = delegate;
    }
    void startMonitoring() override { ++starts; }
    // What the monitor does when the ad counts as seen; false when nobody listens.
    bool reportImpression()
    {
        // The weak pointer yields null once the delegate has gone, and then nothing is called.
        auto* delegate = m_delegate.get();
        if (!delegate)
            return false;
        delegate->impressionMonitorDidMonitorImpression(*this);
        return true;
    }

    platform::View* view{nullptr};
    // -1 and a null view remain for a monitor not made by DVARecordingSlotDisplayMaker, which
    // fills both.
    int64_t impressionDefinition{-1};
    int starts{0};

private:
    platform::WeakPtr<DVAImpressionMonitoringDelegate> m_delegate;
};

// A Viewability monitor whose state is the arguments it was asked with.
class DVARecordingViewabilityMonitor final : public DVAViewabilityMonitoring {
public:
    // Holds the view weakly, so monitoredView returns null once the view is destroyed.
    explicit DVARecordingViewabilityMonitor(platform::View& view) : m_view(view) {}
    platform::View* monitoredView() const override { return m_view.get(); }
    void setDelegate(std::weak_ptr<DVAViewabilityMonitoringDelegate> delegate) override
    {
        this->delegate = std::move(delegate);
    }
    void sample() override
    {
        // Counts every sample, even when no live delegate is left to hear of it.
        ++samples;
        if (auto live = delegate.lock())
            live->viewabilityMonitorDidRefresh(*this);
    }
    void startMonitoring() override { monitoring = true; }
    void stopMonitoring() override { monitoring = false; }
    platform::Dictionary viewabilityStateWithIDIsMRAIDEnabledUnloaded(uint64_t viewabilityID,
                                                                      bool isMRAIDEnabled,
                                                                      bool unloaded) override
    {
        // Echoes the arguments back. For example, ID 7, MRAID on and not unloaded gives {"units":
        // [{"hashCode": 7, "mraid": true, "unloaded": false}]}.
        return {
            {"units", platform::Array{platform::Dictionary{
                          {"hashCode", viewabilityID}, {"mraid", isMRAIDEnabled}, {"unloaded", unloaded}}}}};
    }

    std::weak_ptr<DVAViewabilityMonitoringDelegate> delegate;
    int samples{0};
    bool monitoring{false};

private:
    platform::WeakPtr<platform::View> m_view;
};

// Makes the slot's recording ad views and monitors, and remembers each one made. They are owned by
// their slots or view trees, which may have let them go: only the last of each is reached.
class DVARecordingSlotDisplayMaker final : public DVASlotDisplayMaker {
public:
    std::unique_ptr<platform::View> makeSlotAdView(const platform::Rect& frame) override
    {
        auto view = std::make_unique<DVARecordingSlotAdView>(frame);
        // Only a record: ownership goes to the caller with the returned pointer.
        adViews.push_back(view.get());
        return view;
    }
    std::unique_ptr<DVAImpressionMonitoring> makeImpressionMonitor(platform::View& view,
                                                                   int64_t impressionDefinition) override
    {
        auto monitor = std::make_unique<DVARecordingImpressionMonitor>();
        monitor->view = &view;
        monitor->impressionDefinition = impressionDefinition;
        impressionMonitors.push_back(monitor.get());
        return monitor;
    }
    std::unique_ptr<DVAViewabilityMonitoring>
    makeViewabilityMonitor(platform::View& view, const std::string& adFormat,
                           const std::optional<platform::Dictionary>& viewabilityConfiguration) override
    {
        // One format and one configuration are appended per monitor, at the same index; only the
        // newest monitor itself is remembered.
        viewabilityFormats.push_back(adFormat);
        viewabilityConfigurations.push_back(viewabilityConfiguration);
        auto monitor = std::make_unique<DVARecordingViewabilityMonitor>(view);
        lastViewabilityMonitor = monitor.get();
        return monitor;
    }

    std::vector<DVARecordingSlotAdView*> adViews;
    std::vector<DVARecordingImpressionMonitor*> impressionMonitors;
    std::vector<std::string> viewabilityFormats;
    std::vector<std::optional<platform::Dictionary>> viewabilityConfigurations;
    // Null until the first viewability monitor is made.
    DVARecordingViewabilityMonitor* lastViewabilityMonitor{nullptr};
};

namespace {

// Records every requester; the test answers them.
class RecordingAdURLBuilder : public DVASDKCoreAdURLBuilder {
public:
    void buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate> requester) override
    {
        // Never answers. The requester is held weakly so the slot's lifetime is not extended, and
        // tests answer it through SlotFixture::lastRequester.
        requesters.push_back(std::move(requester));
    }
    std::vector<std::weak_ptr<DVASDKCoreControllerDelegate>> requesters;
};

// A fetch keeps its fetcher: a slot let go late (its last owner a queued call) may still cancel it
// after the test has put the registrations back.
class RecordingFetcher : public DVASlotAdFetcher, public std::enable_shared_from_this<RecordingFetcher> {
public:
    struct Fetch : DVASlotAdFetch {
        explicit Fetch(std::shared_ptr<RecordingFetcher> fetcher) : fetcher(std::move(fetcher)) {}
        // Reaches the fetcher through its own shared pointer, so the count still has somewhere to
        // go after the fixture drops its pointer.
        void cancel() override { ++fetcher->cancels; }
        std::shared_ptr<RecordingFetcher> fetcher;
    };
    std::unique_ptr<DVASlotAdFetch>
    fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                              const std::optional<platform::Dictionary>& headers,
                                              std::weak_ptr<DVASlotAdFetcherDelegate> delegate) override
    {
        this->headers.push_back(headers);
        // An ad without a URL is recorded as "". The headers, urls, ads and delegates vectors grow
        // together, one entry per fetch at the same index.
        urls.push_back(ad->adURL() ? ad->adURL()->absoluteString() : "");
        ads.push_back(std::move(ad));
        delegates.push_back(std::move(delegate));
        // shared_from_this needs the fetcher to be owned by a shared_ptr, which SlotFixture
        // ensures through make_shared.
        return std::make_unique<Fetch>(shared_from_this());
    }
    std::vector<std::string> urls;
    std::vector<std::shared_ptr<DVAAd>> ads;
    std::vector<std::optional<platform::Dictionary>> headers;
    std::vector<std::weak_ptr<DVASlotAdFetcherDelegate>> delegates;
    int cancels{0};
};

class RecordingOwner final : public platform::Weakable, public DVASlotOwner {
public:
    // A refusal without an error of the test's own is an invalid request.
    platform::ErrorOr<void> slotShouldLoadRequestError(DVASlot&, const DVARequest&) override
    {
        // allowsLoad wins; refusal is consulted only when loading is disallowed.
        if (allowsLoad)
            return {};
        return refusal.value_or(DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest));
    }
    bool slotShouldPreemptInProgressRequest(DVASlot&) override { return preempts; }
    platform::ErrorOr<DVASlotAdResponseHandling>
    slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>&) override
    {
        // A set responseRefusal takes precedence over takesAds.
        if (responseRefusal)
            return *responseRefusal;
        return takesAds ? DVASlotAdResponseHandling::TakenByOwner : DVASlotAdResponseHandling::Process;
    }
    void cacheViewHierarchyInformationForSlot(DVASlot&) override { ++hierarchyCaches; }
    std::optional<platform::Dictionary> viewHierarchyInformationForSlot(DVASlot&) override
    {
        return hierarchy;
    }
    void slotWillLoadAdWithRequest(DVASlot&, const DVARequest&) override { ++willLoad; }
    void slotFinishedLoadingAdContent(DVASlot&) override { ++finished; }
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override
    {
        failures.push_back(error);
    }

    std::optional<platform::Rect> frame() const override { return adFrame; }
    std::optional<platform::Rect> bounds() const override { return adBounds; }
    std::vector<DVAAdSize> validAdSizes() const override { return sizes; }
    std::optional<DVAAdSize> adSize() const override { return ownSize; }
    void slotDidReceiveAdView(DVASlot&, platform::View* adView) override
    {
        receivedAdViews.push_back(adView);
    }
    void slotWillResizeToAdSize(DVASlot&, const DVAAdSize& size) override { resizes.push_back(size); }
    bool respondsToSetAdSizeAndReload() const override { return setsAdSize; }
    void setAdSizeAndReload(const DVAAdSize& size, bool) override { setSizes.push_back(size); }
    void slotContentSizeDidChange(DVASlot&, const platform::Size& size) override
    {
        contentSizes.push_back(size);
    }
    platform::ErrorOr<void>
    slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot,
                                                      const std::shared_ptr<DVAAd>& ad) override
    {
        // Every ad is recorded before the answer is chosen. The order is: success when
        // rendersCustomAds, else the test's own refusal, else the base class's answer.
        customRenderedAds.push_back(ad);
        if (rendersCustomAds)
            return {};
        if (customRenderingRefusal)
            return *customRenderingRefusal;
        return DVASlotOwner::slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
    }
    bool slotShouldReloadCurrentRequest(DVASlot&) override
    {
        // Counts each question, including those answered false.
        ++reloadQuestions;
        return reloads;
    }
    void slotDidReceiveAdClick(DVASlot&) override { ++adClicks; }
    void slotWillPresentScreen(DVASlot&) override { events.push_back("will present"); }
    void slotWillDismissScreen(DVASlot&) override { events.push_back("will dismiss"); }
    void slotDidDismissScreen(DVASlot&) override { events.push_back("did dismiss"); }
    void slotWillLeaveApplication(DVASlot&) override { events.push_back("will leave"); }
    void slotDidLoadVideoWithSize(DVASlot&, const platform::Size& size) override
    {
        // Sizes are truncated to whole numbers, so 320.7 by 50 is recorded as "video 320x50".
        events.push_back("video " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }
    void slotDidRecordImpression(DVASlot&) override { events.push_back("impression"); }
    void slotDidRecordClick(DVASlot&) override { events.push_back("click"); }
    void slotDidLoadMRAIDAd(DVASlot&) override { events.push_back("MRAID loaded"); }
    void slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                        const std::optional<std::string>& info) override
    {
        // A missing info is shown as "(none)", as in "app event name=(none)".
        events.push_back("app event " + name + "=" + info.value_or("(none)"));
    }
    void slotDidChangeAdMetadataWithInfo(DVASlot&, const std::string& name, const std::string& info) override
    {
        events.push_back("metadata " + name + "=" + info);
    }

    std::optional<platform::Rect> adFrame;
    std::optional<platform::Rect> adBounds;
    std::vector<DVAAdSize> sizes;
    std::optional<DVAAdSize> ownSize;
    bool setsAdSize{false};
    std::vector<platform::View*> receivedAdViews;
    std::vector<DVAAdSize> resizes;
    std::vector<DVAAdSize> setSizes;
    std::vector<platform::Size> contentSizes;
    // Defaults let the slot go ahead: custom ads render, loads are allowed, and responses are
    // processed by the slot, not taken by the owner.
    bool rendersCustomAds{true};
    std::optional<platform::Error> customRenderingRefusal;
    std::vector<std::shared_ptr<DVAAd>> customRenderedAds;
    bool reloads{false};
    int reloadQuestions{0};
    int adClicks{0};
    std::vector<std::string> events;
    bool allowsLoad{true};
    std::optional<platform::Error> refusal;
    bool takesAds{false};
    std::optional<platform::Error> responseRefusal;
    int hierarchyCaches{0};
    std::optional<platform::Dictionary> hierarchy;
    bool preempts{false};
    int willLoad{0};
    int finished{0};
    std::vector<platform::Error> failures;
};

// One slot with its owner and recording neighbours, registered while it lives.
enum class SlotKind { Interstitial, Banner };

struct SlotFixture {
    // The slot's ad view is a recording one, or the one `display` makes (then adView() has none).
    explicit SlotFixture(SlotKind kind = SlotKind::Interstitial,
                         std::shared_ptr<DVASlotDisplayMaker> display = nullptr)
    {
        // Registration comes before DVASlot::create, so the slot meets the recording neighbours
        // from its very first step.
        DVARegisterSDKCoreAdURLBuilder(m_builder);
        DVARegisterSlotAdFetcher(m_fetcher);
        // When display is given, m_display is never registered and records nothing, so its adViews
        // stays empty.
        if (display)
            DVARegisterSlotDisplayMaker(std::move(display));
        else
            DVARegisterSlotDisplayMaker(m_display);
        m_slot = DVASlot::create();
        if (kind == SlotKind::Banner)
            m_slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner), false);
        // The owner is a plain member handed over as a raw pointer; the destructor drops the slot
        // before any member, the owner included, is destroyed.
        m_slot->setOwner(&m_owner);
    }
    ~SlotFixture()
    {
        // The slot goes first; whatever its release queues, and whatever didBecomeActive queues,
        // runs in the drain while the registrations are still in place.
        m_slot.reset();
        DVAApplication::sharedInstance().didBecomeActive();
        platform::drainMainLoop();
    }

    // Loads, answers the ad URL and has the fetcher fill the ad as `fill` says (an HTML ad by
    // default); answers whether the fetch was asked for.
    bool deliverFetchedAd(const std::function<void(DVAAd&)>& fill = nullptr, const DVARequest& request = {})
    {
        // The load should reach the builder, whose newest requester is answered with a fixed ad
        // URL. That answer is what leads the slot to ask the fetcher.
        m_slot->loadRequest(request);
        lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad?id=1"}});
        // Checks only that some fetch has been recorded. When the owner refused the load, nothing
        // was fetched and the ad is left untouched.
        if (m_fetcher->ads.empty())
            return false;
        auto ad = m_fetcher->ads.back();
        // The HTML defaults are set before fill, so fill can override the response type and
        // markup.
        ad->setResponseType(DVAAdResponseType::HTML);
        ad->setAdHTML("<p>ad</p>");
        if (fill)
            fill(*ad);
        // Hands the filled ad back through the delegate recorded with that fetch, as a finished
        // fetch would.
        m_fetcher->delegates.back().lock()->adFetcherDidFetchAd(ad);
        return true;
    }
    // What the ad view's delegate does once the page has loaded.
    void finishRendering()
    {
        // The three steps follow the order the ad view's delegate reports them: a valid ad, then
        // the HTML loaded in the web view, then content finished.
        m_slot->didReceiveValidAd();
        m_slot->didLoadAdHTMLInWebView();
        m_slot->adFinishedLoadingContent();
    }
    // The newest view made by the fixture's own maker.
    DVARecordingSlotAdView& adView() { return *m_display->adViews.back(); }

    void load() { m_slot->loadRequest(DVARequest()); }
    DVASDKCoreControllerDelegate& lastRequester()
    {
        // Records a failed expectation when the slot behind the newest requester has already gone.
        auto requester = m_builder->requesters.back().lock();
        EXPECT_TRUE(requester);
        return *requester;
    }
    std::vector<int64_t> failureCodes() const
    {
        // Codes are listed in the order the owner was told of the failures.
        std::vector<int64_t> codes;
        for (auto& failure : m_owner.failures)
            codes.push_back(failure.code());
        return codes;
    }

    // Declared first so that it is destroyed last, after the slot, owner and recording neighbours
    // have gone.
    DVAScopedRegistrations m_registrations;
    std::shared_ptr<RecordingAdURLBuilder> m_builder{std::make_shared<RecordingAdURLBuilder>()};
    std::shared_ptr<RecordingFetcher> m_fetcher{std::make_shared<RecordingFetcher>()};
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_display{std::make_shared<DVARecordingSlotDisplayMaker>()};
    RecordingOwner m_owner;
    std::shared_ptr<DVASlot> m_slot;
};

} // namespace

} // namespace ads
