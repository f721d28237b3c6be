// What the slot does once an ad is shown: it counts the impression (when the impression monitor says
// so) and the clicks, prepares click addresses, passes the ad view's screen events on, refreshes on a
// one-shot timer that pauses while the app is inactive or a full-screen ad is up, and tells the page
// the audio state.

#include "ads/loading/DVASlot.h"

#include "ads/core/DVADMSGViewController.h"
#include "ads/core/DVANotification.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAMurmurHash3.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

#include <cmath>
#include <cstdio>

namespace ads {

namespace {

// The ad servers' domains, used when the setting "as_domains" is empty.
constexpr const char* kBuiltInAdDomains = "doruva.com,doruvasyndication.com,doruvaadservices.com";

// Seconds below which a server's refresh rate turns refresh off.
constexpr double kMinimumReloadInterval = 1.0;

// The host itself or a subdomain of it: "ads.doruva.com" is under "doruva.com", "evildoruva.com" is not.
bool hostIsUnderDomain(const std::string& host, const std::string& domain)
{
    if (host == domain)
        return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// The gesture signal of a click on an ad server's address: a parameter derived from the address's
// "ai" value, so the server can tell a click the SDK saw from a replayed one.
bool fillGestureSignal(const std::string& adIdentifier, std::string& signal)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", DVAMurmurHash3x86_32(adIdentifier));
    signal = std::string("gsig_") + text;
    return true;
}

} // namespace

void DVASlot::adFinishedLoadingContent()
{
    MAIN_THREAD_ONLY();
    auto self = shared_from_this();
    logEventNamed("loading_succeeded");
    didLoadAd();
    startImpressionMonitoring();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    if (auto* owner = m_owner.get())
        owner->slotFinishedLoadingAdContent(*this);
}

void DVASlot::didLoadAd()
{
    if (m_ad)
        m_ad->pingDownloadedImpressionURLs();
}

void DVASlot::startImpressionMonitoring()
{
    MAIN_THREAD_ONLY();
    // An interstitial's presenter reports its impression.
    if (m_adType.isInterstitial())
        return;
    if (m_impressionMonitor)
        m_impressionMonitor->setDelegate(nullptr);
    m_impressionMonitor.reset();
    auto maker = DVARegisteredImpressionMonitorMaker();
    auto* adView = m_adView.get();
    if (!maker || !adView || !m_ad)
        return;
    m_impressionMonitor = maker->makeImpressionMonitor(adView->view(), m_ad->impressionDefinition());
    if (!m_impressionMonitor)
        return;
    m_impressionMonitor->setDelegate(&m_impressionMonitorListener);
    m_impressionMonitor->startMonitoring();
}

void DVASlot::ImpressionMonitorListener::impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&)
{
    m_slot.impressionMonitorDidMonitorImpression();
}

void DVASlot::impressionMonitorDidMonitorImpression()
{
    auto self = shared_from_this();
    didMakeAdImpression();
    // One impression per monitored ad. The monitor is still reporting: it goes on the next turn.
    if (!m_impressionMonitor)
        return;
    m_impressionMonitor->setDelegate(nullptr);
    platform::DispatchQueue::main().async(
        [monitor = std::shared_ptr<DVAImpressionMonitoring>(std::move(m_impressionMonitor))] {});
}

void DVASlot::didMakeAdImpression()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().statistics().incrementNumberForKeyShouldNotifyDelegate("pimp", false);
    if (m_ad)
        m_ad->pingImpressionURLs();
    m_viewHasMadeImpression = true;
    startViewabilityReportingIfEnabled();
}

void DVASlot::pingManualTrackingURLs()
{
    MAIN_THREAD_ONLY();
    if (m_ad)
        m_ad->pingManualImpressionURLs();
    if (isMediating() && m_mediationManager)
        m_mediationManager->reportManualImpression();
}

void DVASlot::adWasClicked()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().incrementTotalAdClickCount();
    if (!m_ad)
        return;
    m_ad->statistics()->setObjectForKeyShouldNotifyDelegate(DVAMonotonicMilliseconds(), "tclickcurr", false);
    m_ad->statistics()->incrementNumberForKeyShouldNotifyDelegate("pcc", true);
}

void DVASlot::pingClickURLs()
{
    MAIN_THREAD_ONLY();
    auto self = shared_from_this();
    if (m_ad)
        m_ad->pingClickURLs();
    if (auto* owner = m_owner.get())
        owner->slotDidReceiveAdClick(*this);
}

void DVASlot::willLeaveAppDueToClick()
{
    MAIN_THREAD_ONLY();
    if (!m_ad)
        return;
    m_ad->statistics()->setObjectForKeyShouldNotifyDelegate(true, "pclb", false);
    DVAApplication::sharedInstance().willLeaveApplicationDueToClickOnAd(m_ad->statistics());
}

platform::URL DVASlot::gestureClickURLWithURL(const platform::URL& originalURL)
{
    MAIN_THREAD_ONLY();
    if (DVANotification::isNotificationURL(originalURL) || originalURL.absoluteString() == "about:blank")
        return originalURL;
    auto url = originalURL;
    if (auto segments = DVAURLPathSegmentsTwoAndThree(url); segments && m_ad)
        m_ad->statistics()->setObjectForKeyShouldNotifyDelegate(*segments, "pit", false);
    if (DVAAnalytics::sharedInstance() && DVASettingsBool("dvas:sai:click_navigation_enabled", false)) {
        // A click the rewrite cannot keep still goes to the address the ad gave.
        if (auto rewritten = DVAAnalyticsRewritePingURL({url}, DVAAnalytics::kAdClickEventName);
            !rewritten.empty())
            url = rewritten.front();
    }
    auto adIdentifier = DVAFirstQueryValueForName(url, "ai");
    if (!isDoruvaAdURL(url) || !adIdentifier || adIdentifier->empty())
        return url;
    std::string signal;
    if (!fillGestureSignal(*adIdentifier, signal))
        return url;
    return DVAURLByAppendingQueryParameters(url, {{signal, ""}}).value_or(url);
}

bool DVASlot::isDoruvaAdURL(const platform::URL& url)
{
    std::string domains;
    if (auto setting = DVASettingsObject("as_domains"))
        domains = setting->stringValue();
    if (platform::trim(domains).empty())
        domains = kBuiltInAdDomains;
    std::string host = platform::lowercased(url.host());
    if (host.empty())
        return false;
    std::string_view rest = domains;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string domain = platform::lowercased(platform::trim(rest.substr(0, comma)));
        if (!domain.empty() && hostIsUnderDomain(host, domain))
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

void DVASlot::adWillPresentScreen()
{
    if (auto* owner = m_owner.get())
        owner->slotWillPresentScreen(*this);
}

void DVASlot::adWillDismissScreen()
{
    if (auto* owner = m_owner.get())
        owner->slotWillDismissScreen(*this);
}

void DVASlot::adDidDismissScreen()
{
    if (auto* owner = m_owner.get())
        owner->slotDidDismissScreen(*this);
}

void DVASlot::adWillLeaveApplication()
{
    if (auto* owner = m_owner.get())
        owner->slotWillLeaveApplication(*this);
}

void DVASlot::adDidLoadVideoWithSize(const platform::Size& size)
{
    if (auto* owner = m_owner.get())
        owner->slotDidLoadVideoWithSize(*this, size);
}

void DVASlot::setReloadInterval(double seconds)
{
    MAIN_THREAD_ONLY();
    // NaN fails the comparison too.
    m_reloadInterval = seconds >= kMinimumReloadInterval ? seconds : 0;
}

void DVASlot::scheduleAdReloadTimer()
{
    MAIN_THREAD_ONLY();
    deactivateReloadTimer();
    if (!m_reloadable || !m_slotHasAttemptedAnAdRequestAtLeastOnce || !std::isfinite(m_reloadInterval) ||
        m_reloadInterval <= 0)
        return;
    m_reloadTimer = DVACreateBlockTimer(
        platform::Repeats::No,
        [weakSelf = weak_from_this()](platform::Timer&) {
            if (auto self = weakSelf.lock())
                self->reloadCurrentRequest();
        },
        m_reloadInterval, 0);
}

void DVASlot::deactivateReloadTimer()
{
    MAIN_THREAD_ONLY();
    if (m_reloadTimer)
        m_reloadTimer->invalidate();
    m_reloadTimer.reset();
}

void DVASlot::reloadCurrentRequest()
{
    if (!platform::isMainThread()) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->reloadCurrentRequest();
        });
        return;
    }
    if (!m_reloadable)
        return;
    auto self = shared_from_this();
    // A fired one-shot timer is spent.
    m_reloadTimer.reset();
    auto* owner = m_owner.get();
    if (owner && owner->slotShouldReloadCurrentRequest(*this))
        return loadNextRequestWithAutoRefresh(true);
    scheduleAdReloadTimer();
}

void DVASlot::appWillBecomeInactive()
{
    deactivateReloadTimer();
    m_viewability->sampleViewabilityMonitor();
}

void DVASlot::appDidBecomeActive()
{
    scheduleAdReloadTimer();
    m_viewability->sampleViewabilityMonitor();
}

void DVASlot::adWillPresentFullScreen()
{
    if (auto* adView = m_adView.get(); adView && adView->view().window())
        adView->pauseVideo();
    deactivateReloadTimer();
}

void DVASlot::adDidRelinquishFullScreen()
{
    scheduleAdReloadTimer();
}

void DVASlot::ownerViewDidMoveToWindow(platform::View* window)
{
    MAIN_THREAD_ONLY();
    if (window) {
        m_viewability->startViewabilityMonitoring();
        return;
    }
    m_viewability->sampleViewabilityMonitor();
    m_viewability->stopViewabilityMonitoring();
    platform::NotificationCenter::defaultCenter().post(kDVASlotDidLeaveWindowNotification, this);
}

void DVASlot::interstitialViewWillAppear()
{
    MAIN_THREAD_ONLY();
    m_viewability->startViewabilityMonitoring();
}

void DVASlot::interstitialViewWillDisappear()
{
    MAIN_THREAD_ONLY();
    m_viewability->sampleViewabilityMonitor();
    m_viewability->stopViewabilityMonitoring();
}

bool DVASlot::isSlotAdView(const DVADMSGAdView& adView) const
{
    auto* slotAdView = m_adView.get();
    return slotAdView && &slotAdView->DMSGAdView() == &adView;
}

void DVASlot::MRAIDAdDidLoad()
{
    MAIN_THREAD_ONLY();
    // The Viewability tells the creative its screen, position, features and readiness, then the owner.
    m_viewability->MRAIDAdDidLoad();
}

void DVASlot::handleErrorAction(const std::string& message, const std::string& action)
{
    MAIN_THREAD_ONLY();
    m_viewability->handleErrorAction(message, action);
}

void DVASlot::unloadAdView(DVADMSGAdView& adView)
{
    MAIN_THREAD_ONLY();
    auto self = shared_from_this();
    if (auto* owner = m_owner.get(); owner && owner->slotShouldReloadCurrentRequest(*this)) {
        reloadCurrentRequest();
        return;
    }
    // An ad the owner does not load anew leaves the full screen it is shown on.
    if (auto* controller = dynamic_cast<DVADMSGViewController*>(adView.viewController()))
        controller->relinquishScreenWithCompletion({});
}

void DVASlot::slotDidChangeAdMetadataWithInfo(const std::string& name, const std::string& info)
{
    if (auto* owner = m_owner.get())
        owner->slotDidChangeAdMetadataWithInfo(*this, name, info);
}

void DVASlot::slotDidReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info)
{
    if (auto* owner = m_owner.get())
        owner->slotDidReceiveAppEventWithInfo(*this, name, info);
}

void DVASlot::postVolumeNotification()
{
    if (!platform::isMainThread()) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->postVolumeNotification();
        });
        return;
    }
    auto& device = DVADevice::sharedInstance();
    device.updateDynamicParameters();
    auto* adView = m_adView.get();
    if (!adView)
        return;
    auto& audio = VEDAderivOvo::sharedInstance();
    platform::Array portNames;
    for (const auto& name : device.audioRoutePortNames())
        portNames.emplace_back(name);
    platform::Dictionary userInfo{
        {"app_volume", static_cast<double>(audio.clampedApplicationVolume())},
        {"app_muted", DVAStringFromBool(audio.applicationMuted())},
        {"device_volume", static_cast<double>(device.audioVolume())},
        {"port_names", portNames},
        {"is_other_audio_playing", device.isOtherAudioPlaying() ? 1 : 0},
    };
    if (auto silence = device.shouldSilenceAudio())
        userInfo.set("should_silence_audio", *silence ? 1 : 0);
    adView->postJSNotificationUserInfo("volume", userInfo);
}

} // namespace ads
