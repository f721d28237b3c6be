/*
 * Does the slot's impression and click bookkeeping through the host it is given. adDidLoad pings
 * the downloaded impressions and then starts a monitor on the ad view. When the monitor reports,
 * the impression is counted once, the ad's impression addresses are pinged and the host is told.
 * Click handlers update the application's and the ad's statistics and ping the click addresses.
 * gestureClickURLWithURL may rewrite a click address and, for ad-server hosts with an "ai" value,
 * appends a signal parameter derived from that value.
 */
#include "ads/loading/DVASlotImpressionsAndClicks.h"

#include "ads/core/DVANotification.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAMurmurHash3.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"

#include <cstdio>

namespace ads {

namespace {

// The ad servers' domains, used when the setting "as_domains" is empty.
constexpr const char* kBuiltInAdDomains = "doruva.com,doruvasyndication.com,doruvaadservices.com";

// The host itself or a subdomain of it: "ads.doruva.com" is under "doruva.com", "evildoruva.com" is not.
bool hostIsUnderDomain(const std::string& host, const std::string& domain)
{
    // Example: host "a.b.org" (7 chars) and domain "b.org" (5 chars). The host ends with the
    // domain, and index 7-5-1=1 holds '.', so it matches. "xb.org" fails because index 0 holds
    // 'x'.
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
    // The 32-bit hash is printed as eight zero-padded lowercase hex digits, which fits in the
    // 16-byte buffer with its terminator.
    std::snprintf(text, sizeof text, "%08x", DVAMurmurHash3x86_32(adIdentifier));
    signal = std::string("gsig_") + text;
    return true;
}

} // namespace

DVASlotImpressionsAndClicks::~DVASlotImpressionsAndClicks()
{
    // The monitor's delegate is cleared here so it cannot call back into this object after it is
    // destroyed.
    stopImpressionMonitoring();
}

void DVASlotImpressionsAndClicks::adDidLoad()
{
    // The downloaded impressions are pinged on load, before any monitor decides whether the ad was
    // seen.
    if (const auto& ad = m_host.ad())
        ad->pingDownloadedImpressionURLs();
    startImpressionMonitoring();
}

void DVASlotImpressionsAndClicks::stopImpressionMonitoring()
{
    if (m_impressionMonitor)
        m_impressionMonitor->setDelegate(nullptr);
    m_impressionMonitor.reset();
}

void DVASlotImpressionsAndClicks::startImpressionMonitoring()
{
    MAIN_THREAD_ONLY();
    // An interstitial's presenter reports its impression.
    if (m_host.isInterstitial())
        return;
    // A restart drops the old monitor first, so at most one monitor reports here.
    stopImpressionMonitoring();
    auto maker = DVARegisteredSlotDisplayMaker();
    auto* adView = m_host.adView();
    const auto& ad = m_host.ad();
    // If there is no registered maker, no view or no ad, nothing is monitored, and no impression
    // is counted through this path.
    if (!maker || !adView || !ad)
        return;
    m_impressionMonitor = maker->makeImpressionMonitor(adView->view(), ad->impressionDefinition());
    if (!m_impressionMonitor)
        return;
    m_impressionMonitor->setDelegate(this);
    m_impressionMonitor->startMonitoring();
}

void DVASlotImpressionsAndClicks::impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&)
{
    // One impression per monitored ad. The monitor is still reporting: it goes on the next turn.
    if (m_impressionMonitor) {
        m_impressionMonitor->setDelegate(nullptr);
        // The monitor is still on the stack, so it is moved into an empty task that destroys it on
        // the next main-queue turn. Clearing the delegate first keeps any further reports away
        // from here.
        platform::DispatchQueue::main().async(
            [monitor = std::shared_ptr<DVAImpressionMonitoring>(std::move(m_impressionMonitor))] {});
    }
    // The impression is counted even when no monitor is held, for example when a report comes
    // after monitoring stopped.
    didMakeAdImpression();
}

void DVASlotImpressionsAndClicks::didMakeAdImpression()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().statistics().incrementNumberForKeyShouldNotifyDelegate("pimp", false);
    if (const auto& ad = m_host.ad())
        ad->pingImpressionURLs();
    // The flag is set before the host is told, so the host already sees the impression as made.
    m_viewHasMadeImpression = true;
    m_host.adDidMakeImpression();
}

void DVASlotImpressionsAndClicks::pingManualTrackingURLs()
{
    MAIN_THREAD_ONLY();
    if (const auto& ad = m_host.ad())
        ad->pingManualImpressionURLs();
    // For a mediated ad, the manual impression goes to the network too, besides the ad's own
    // addresses.
    if (m_host.isMediating())
        m_host.reportManualImpressionToMediatedNetwork();
}

void DVASlotImpressionsAndClicks::adWasClicked()
{
    MAIN_THREAD_ONLY();
    // The application-wide click count goes up even when there is no ad. The ad's own statistics
    // need one.
    DVAApplication::sharedInstance().incrementTotalAdClickCount();
    const auto& ad = m_host.ad();
    if (!ad)
        return;
    // The click time is stored as monotonic milliseconds, so changes to the wall clock do not
    // affect it.
    ad->statistics()->setObjectForKeyShouldNotifyDelegate(DVAMonotonicMilliseconds(), "tclickcurr", false);
    ad->statistics()->incrementNumberForKeyShouldNotifyDelegate("pcc", true);
}

void DVASlotImpressionsAndClicks::pingClickURLs()
{
    MAIN_THREAD_ONLY();
    if (const auto& ad = m_host.ad())
        ad->pingClickURLs();
    m_host.adClickWasPinged();
}

void DVASlotImpressionsAndClicks::willLeaveAppDueToClick()
{
    MAIN_THREAD_ONLY();
    const auto& ad = m_host.ad();
    if (!ad)
        return;
    ad->statistics()->setObjectForKeyShouldNotifyDelegate(true, "pclb", false);
    DVAApplication::sharedInstance().willLeaveApplicationDueToClickOnAd(ad->statistics());
}

platform::URL DVASlotImpressionsAndClicks::gestureClickURLWithURL(const platform::URL& originalURL)
{
    MAIN_THREAD_ONLY();
    // Notification addresses and about:blank are returned unchanged, with no statistics and no
    // signal.
    if (DVANotification::isNotificationURL(originalURL) || originalURL.absoluteString() == "about:blank")
        return originalURL;
    auto url = originalURL;
    const auto& ad = m_host.ad();
    // Path segments two and three are recorded only when the address has them and an ad is shown.
    if (auto segments = DVAURLPathSegmentsTwoAndThree(url); segments && ad)
        ad->statistics()->setObjectForKeyShouldNotifyDelegate(*segments, "pit", false);
    // The rewrite is used only when analytics exists and the setting is on. An empty result leaves
    // the address as it was.
    if (DVAAnalytics::sharedInstance() && DVASettingsBool("dvas:sai:click_navigation_enabled", false)) {
        // A click the rewrite cannot keep still goes to the address the ad gave.
        if (auto rewritten = DVAAnalyticsRewritePingURL({url}, DVAAnalytics::kAdClickEventName);
            !rewritten.empty())
            url = rewritten.front();
    }
    // "ai" is read from the address after any rewrite, so the signal matches the address actually
    // opened.
    auto adIdentifier = DVAFirstQueryValueForName(url, "ai");
    if (!isDoruvaAdURL(url) || !adIdentifier || adIdentifier->empty())
        return url;
    std::string signal;
    if (!fillGestureSignal(*adIdentifier, signal))
        return url;
    // The signal is a parameter name with an empty value. If appending fails, the unsigned address
    // is used.
    return DVAURLByAppendingQueryParameters(url, {{signal, ""}}).value_or(url);
}

bool DVASlotImpressionsAndClicks::isDoruvaAdURL(const platform::URL& url)
{
    std::string domains;
    if (auto setting = DVASettingsObject("as_domains"))
        domains = setting->stringValue();
    // A setting that is missing, empty or only whitespace falls back to the built-in list.
    if (platform::trim(domains).empty())
        domains = kBuiltInAdDomains;
    std::string host = platform::lowercased(url.host());
    // An address with no host, such as a relative one, is never an ad-server address.
    if (host.empty())
        return false;
    std::string_view rest = domains;
    // Each comma-separated entry is trimmed and lowercased. Empty entries are skipped, so
    // "a.org,,b.org" checks a.org and then b.org.
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string domain = platform::lowercased(platform::trim(rest.substr(0, comma)));
        if (!domain.empty() && hostIsUnderDomain(host, domain))
            return true;
        // After the last entry there is no comma, so the rest becomes empty and the loop ends.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

} // namespace ads
