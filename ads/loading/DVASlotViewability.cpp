/*
 * Measures, after an ad's impression, where the slot's ad view sits on screen and sends each
 * sample to the receivers that registered for it; it also drives an MRAID creative's screen,
 * position, visibility, feature and readiness events. Receivers add and remove themselves as bits
 * of m_measurementReceivers. The first one starts reporting: a monitor is made, the SDK-core page
 * is borrowed and one sample goes out. When the last one leaves, a final unloaded state goes out
 * and the page is given back. slotWillGo clears m_host, after which every entry point that checks
 * it returns at once.
 */
#include "ads/loading/DVASlotViewability.h"

#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

// Receiver enum values used as bits of m_measurementReceivers.
constexpr auto kSDKCoreWebViewReceiver = static_cast<uint64_t>(DVAViewabilityReceiver::SDKCoreWebView);
constexpr auto kAdViewReceiver = static_cast<uint64_t>(DVAViewabilityReceiver::AdView);

// Only a single known receiver passes; a mask with both bits equals neither value and is rejected,
// so each receiver registers in its own call.
bool isKnownReceiver(uint64_t receiver)
{
    return receiver == kSDKCoreWebViewReceiver || receiver == kAdViewReceiver;
}

// Moves rect into frame's coordinate space and keeps its size: a rect at (100, 50) with a frame
// whose origin is (0, 20) becomes (100, 30).
platform::Rect offsetByMinusOrigin(const platform::Rect& rect, const platform::Rect& frame)
{
    return {rect.x() - frame.x(), rect.y() - frame.y(), rect.width(), rect.height()};
}

} // namespace

// make_shared is needed so weak_from_this works for the monitor delegate and the observers;
// PrivateTag keeps the constructor public for make_shared yet uncallable by others.
std::shared_ptr<DVASlotViewability> DVASlotViewability::create(DVASlotViewabilityHost& host)
{
    return std::make_shared<DVASlotViewability>(PrivateTag{}, host);
}

DVASlotViewability::DVASlotViewability(PrivateTag, DVASlotViewabilityHost& host) : m_host(&host) {}

// Gives the SDK-core page back on destruction too, whether or not slotWillGo already did.
DVASlotViewability::~DVASlotViewability()
{
    returnSDKCoreWebView();
}

// The order matters: reporting finishes while m_host is still set, because the final unloaded send
// reads the host's ad view; clearing m_host last turns later calls into no-ops.
void DVASlotViewability::slotWillGo()
{
    MAIN_THREAD_ONLY();
    if (!m_host)
        return;
    finishViewabilityReporting();
    endListeningToDeviceOrientationChangeEvent();
    // Reset here as well, because endListeningToDeviceOrientationChangeEvent resets it only when
    // the device orientation observer exists.
    m_creativeOrientationObserver.reset();
    m_host = nullptr;
}

// Receivers.

bool DVASlotViewability::viewabilityMonitoringStarted(uint64_t receiver)
{
    MAIN_THREAD_ONLY();
    if (!m_host || !isKnownReceiver(receiver))
        return false;
    // Setting a bit that is already set changes nothing; startViewabilityReporting then reuses the
    // existing monitor rather than making another.
    m_measurementReceivers |= receiver;
    startViewabilityReportingIfEnabled();
    return true;
}

void DVASlotViewability::viewabilityMonitoringDidStop(uint64_t receiver)
{
    MAIN_THREAD_ONLY();
    if (!m_host || !isKnownReceiver(receiver))
        return;
    // Only this receiver's bit is cleared. With both bits set, the AdView stopping leaves only the
    // SDK-core bit, and reporting continues for that page.
    m_measurementReceivers &= ~receiver;
    if (!m_measurementReceivers)
        finishViewabilityReporting();
}

// Reporting.

bool DVASlotViewability::hasViewabilityConfigurationsOrMRAID() const
{
    // Reads m_host without a check; each caller has already tested it.
    auto ad = m_host->viewabilityCurrentAd();
    return (ad && ad->viewabilityConfigurations()) || isMRAIDEnabled();
}

bool DVASlotViewability::canEnableViewabilityMonitoring() const
{
    if (!m_host || m_host->isMediating() || !m_host->viewabilityAdHasMadeImpression())
        return false;
    // The creative's page registering as a receiver is enough even when the ad has no
    // configurations and is not MRAID.
    return hasViewabilityConfigurationsOrMRAID() || (m_measurementReceivers & kAdViewReceiver);
}

void DVASlotViewability::sampleViewabilityMonitor()
{
    MAIN_THREAD_ONLY();
    if (m_viewabilityMonitor)
        m_viewabilityMonitor->sample();
}

void DVASlotViewability::startViewabilityMonitoring()
{
    MAIN_THREAD_ONLY();
    // The view has come into a window: a creative hears where it is before it hears it can be seen.
    updateMRAIDPositionInWindow();
    if (m_viewabilityMonitor)
        m_viewabilityMonitor->startMonitoring();
}

void DVASlotViewability::updateMRAIDPositionInWindow()
{
    auto* adView = m_host ? m_host->viewabilityAdView() : nullptr;
    // The position is computed from window coordinates, so a view outside a window sends nothing.
    if (adView && adView->view().window() && isMRAIDEnabled())
        updatePositionFromView(adView->view());
}

void DVASlotViewability::stopViewabilityMonitoring()
{
    MAIN_THREAD_ONLY();
    if (m_viewabilityMonitor)
        m_viewabilityMonitor->stopMonitoring();
}

void DVASlotViewability::startViewabilityReportingIfEnabled()
{
    MAIN_THREAD_ONLY();
    if (canEnableViewabilityMonitoring())
        startViewabilityReporting();
}

void DVASlotViewability::startViewabilityReporting()
{
    MAIN_THREAD_ONLY();
    if (!m_host)
        return;
    // The SDK-core page becomes a receiver here whenever the ad has configurations or MRAID, even
    // if it never registered itself.
    if (hasViewabilityConfigurationsOrMRAID())
        m_measurementReceivers |= kSDKCoreWebViewReceiver;
    if (!m_viewabilityMonitor)
        createViewabilityMonitor();
    // The borrow happens even when no monitor could be made (no display maker or no ad view),
    // before the early return below.
    m_SDKCoreWebViewLoan.borrow(weak_from_this());
    if (!m_viewabilityMonitor)
        return;
    // The sample reaches the receivers at once; the monitor then samples for as long as the view is
    // in a window.
    m_viewabilityMonitor->sample();
    auto* view = m_viewabilityMonitor ? m_viewabilityMonitor->monitoredView() : nullptr;
    if (view && view->window())
        m_viewabilityMonitor->startMonitoring();
}

void DVASlotViewability::createViewabilityMonitor()
{
    // Without a registered display maker or an ad view, m_viewabilityMonitor stays null and
    // isMeasuring() is false.
    auto maker = DVARegisteredSlotDisplayMaker();
    auto* adView = m_host->viewabilityAdView();
    if (!maker || !adView)
        return;
    auto ad = m_host->viewabilityCurrentAd();
    m_viewabilityMonitor = maker->makeViewabilityMonitor(adView->view(), adFormat(),
                                                         ad ? ad->viewabilityConfigurations() : std::nullopt);
    // Held weakly by the monitor, as the header notes.
    if (m_viewabilityMonitor)
        m_viewabilityMonitor->setDelegate(weak_from_this());
}

void DVASlotViewability::viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor)
{
    MAIN_THREAD_ONLY();
    // A refresh from a monitor that has been replaced or unloaded fails the pointer comparison and
    // is ignored.
    if (!m_host || &monitor != m_viewabilityMonitor.get())
        return;
    sendViewabilityState(monitor, false);
    auto* view = monitor.monitoredView();
    if (view && isMRAIDAd(m_host->viewabilityCurrentAd()))
        updatePositionFromView(*view);
}

void DVASlotViewability::sendViewabilityState(DVAViewabilityMonitoring& monitor, bool unloaded)
{
    // The state is built once per sample. The creative's page branch must run first, because it
    // reads state before the SDK-core branch moves it away.
    auto state =
        monitor.viewabilityStateWithIDIsMRAIDEnabledUnloaded(viewabilityID(), isMRAIDEnabled(), unloaded);
    if (m_measurementReceivers & kAdViewReceiver) {
        auto* adView = m_host->viewabilityAdView();
        // The dictionary is copied into the optional parameter, so state stays intact for the
        // SDK-core page.
        auto command = adView ? viewabilityJSCommandWithParams(state) : std::nullopt;
        if (command)
            adView->executeJavaScriptAsynchronouslyFromString(std::move(*command));
    }
    if ((m_measurementReceivers & kSDKCoreWebViewReceiver) && SDKCoreWebView())
        enqueueViewabilityUpdate(*SDKCoreWebView(), std::move(state));
}

void DVASlotViewability::enqueueViewabilityUpdate(DVASDKCoreWebView& SDKCoreWebView,
                                                  platform::Dictionary state)
{
    // What JSON cannot hold is not sent, as by script text.
    platform::Value argument(std::move(state));
    // The check runs on the same value that is then moved into the call's argument array.
    if (!platform::isJsonSafe(argument))
        return;
    SDKCoreWebView.enqueueJavaScriptFunctionCall(kUpdateViewabilityFunction,
                                                 platform::Array{std::move(argument)});
}

std::optional<std::string>
DVASlotViewability::viewabilityJSCommandWithParams(const std::optional<platform::Dictionary>& parameters)
{
    if (!parameters)
        return std::nullopt;
    // A serialization error yields no command, so the creative's page simply receives nothing for
    // that sample.
    auto json = dva_JSONStringPretty(*parameters, false);
    if (json.isError())
        return std::nullopt;
    // The JSON text is a script literal (U+2028 and U+2029 escaped), never spliced text.
    return std::string(kUpdateViewabilityFunction) + "(" + *json + ")";
}

void DVASlotViewability::finishViewabilityReporting()
{
    MAIN_THREAD_ONLY();
    if (!m_host)
        return;
    // The monitor is unloaded while the page is still borrowed, so the final unloaded state can
    // still reach the SDK-core page before giveBack.
    unloadViewabilityMonitor();
    returnSDKCoreWebView();
}

void DVASlotViewability::returnSDKCoreWebView()
{
    m_SDKCoreWebViewLoan.giveBack();
}

void DVASlotViewability::unloadViewabilityMonitor()
{
    // Moved out first, so m_viewabilityMonitor is null during the final send: isMeasuring() reads
    // false, and any refresh then fails the pointer check in viewabilityMonitorDidRefresh. The
    // monitor is destroyed when this function returns.
    auto monitor = std::move(m_viewabilityMonitor);
    if (!monitor)
        return;
    sendViewabilityState(*monitor, true);
    // The delegate is cleared before stopping, so the monitor no longer points back here while it
    // shuts down.
    monitor->setDelegate({});
    monitor->stopMonitoring();
}

std::string DVASlotViewability::adFormat() const
{
    // Without a host the format falls back to "banner_mb".
    return m_host && m_host->isInterstitial() ? "interstitial_mb" : "banner_mb";
}

bool DVASlotViewability::isMRAIDAd(const std::shared_ptr<const DVAAd>& ad) const
{
    // Each weak entry is locked and compared. Expired entries lock to null and never match,
    // because ad is checked non-null first.
    return ad && std::any_of(m_MRAIDAds.begin(), m_MRAIDAds.end(),
                             [&](const std::weak_ptr<const DVAAd>& MRAIDAd) { return MRAIDAd.lock() == ad; });
}

bool DVASlotViewability::isMRAIDEnabled() const
{
    if (!m_host)
        return false;
    // The loading ad wins when there is one: a non-MRAID loading ad gives false even while the
    // current ad is MRAID.
    auto ad = m_host->viewabilityLoadingAd();
    return isMRAIDAd(ad ? ad : m_host->viewabilityCurrentAd());
}

// MRAID creative events.

void DVASlotViewability::viewabilityVisibilityChanged(bool visible)
{
    MAIN_THREAD_ONLY();
    if (!m_host)
        return;
    // The ad view's visibility follows every ad, but it is stored and dispatched only for an MRAID
    // ad.
    if (auto* adView = m_host->viewabilityAdView())
        adView->setVisible(visible);
    if (!isMRAIDAd(m_host->viewabilityCurrentAd()))
        return;
    m_monitoredViewVisible = visible;
    // A full-screen ad keeps its own visibility.
    if (!m_host->hasIntermission())
        updateVisibility(visible);
}

void DVASlotViewability::MRAIDAdDidLoad()
{
    MAIN_THREAD_ONLY();
    if (!m_host)
        return;
    // Expired entries are pruned before new ones are added, so the list does not grow from ad to
    // ad.
    std::erase_if(m_MRAIDAds, [](const std::weak_ptr<const DVAAd>& ad) { return ad.expired(); });
    for (auto ad : {m_host->viewabilityCurrentAd(), m_host->viewabilityLoadingAd()}) {
        // The isMRAIDAd check stops a duplicate when the current and loading ads are the same
        // object.
        if (ad && !isMRAIDAd(ad))
            m_MRAIDAds.push_back(ad);
    }
    // Assigning destroys any previous token, so repeated loads keep a single one. The observer
    // names this object as the notification's sender.
    m_creativeOrientationObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVASlotCreativeOrientationChangedNotification, this,
        [weakSelf = weak_from_this()](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->notifyOrientationToMRAIDCreative();
        });
    // Clearing the cached frames makes the next updatePositionFromView send a fresh size and
    // default position to the new creative; a zero-size frame still equals the cleared value and
    // is not sent.
    m_usableInterfaceFrame = {};
    m_creativeWebViewFrame = {};
    m_creativeAdFrame = {};
    startViewabilityReportingIfEnabled();
    notifyOrientationToMRAIDCreative();
    beginListeningToDeviceOrientationChangeEvent();
    notifyDeviceFeatures();
    // A creative that lays itself out as it hears "ready" reads its place then, not a moment later.
    updateMRAIDPositionInWindow();
    SDKDidBecomeReady();
    if (m_host)
        m_host->viewabilityDidLoadMRAIDAd();
}

void DVASlotViewability::MRAIDAdDidUnload()
{
    endListeningToDeviceOrientationChangeEvent();
}

void DVASlotViewability::notifyOrientationToMRAIDCreative()
{
    MAIN_THREAD_ONLY();
    if (!isMRAIDEnabled())
        return;
    auto* adView = m_host->viewabilityAdView();
    auto& device = DVADevice::sharedInstance();
    // Stored so that updatePositionFromView can notice when the application frame changes and
    // resend the screen info.
    m_usableInterfaceFrame = device.standardizedOrientedApplicationFrame();
    const platform::Rect screen = device.standardizedOrientedScreenBounds();
    platform::Dictionary info{
        {"width", screen.width()},
        {"height", screen.height()},
        {"maxSizeWidth", m_usableInterfaceFrame.width()},
        {"maxSizeHeight", m_usableInterfaceFrame.height()},
        {"isOrientationLandscape", device.orientationLandscape() ? 1 : 0},
    };
    // Added only when the host reports a forced orientation that converts to a string.
    if (auto forced = forcedAdOrientation())
        info.set("forcedOrientation", *forced);
    if (adView)
        adView->postJSNotificationUserInfo("onScreenInfoChanged", info);
}

void DVASlotViewability::notifyDeviceFeatures()
{
    auto* adView = m_host ? m_host->viewabilityAdView() : nullptr;
    if (!adView)
        return;
    auto& device = DVADevice::sharedInstance();
    // sms and tel come from the device; calendar and storePicture are always false, and
    // inlineVideo is always true.
    adView->dispatchSDKEventParameters("onDeviceFeaturesReceived", platform::Dictionary{
                                                                       {"sms", device.canText()},
                                                                       {"tel", device.canMakePhoneCalls()},
                                                                       {"calendar", false},
                                                                       {"storePicture", false},
                                                                       {"inlineVideo", true},
                                                                   });
}

void DVASlotViewability::SDKDidBecomeReady()
{
    // Through the page's event queue, behind the features and positions sent before it: a creative
    // that starts on "ready" reads them at once, and it hears "ready" only once its page has loaded.
    if (auto* adView = m_host ? m_host->viewabilityAdView() : nullptr)
        adView->dispatchSDKEventParameters("onReadyEventReceived",
                                           platform::Dictionary{{"js", kDVASDKVersion}});
}

void DVASlotViewability::updateVisibility(bool visible)
{
    // The slot is the event handler of MRAID ads only: other creatives have no MRAID visibility.
    if (!m_host || !isMRAIDAd(m_host->viewabilityCurrentAd()))
        return;
    if (auto* adView = m_host->viewabilityAdView())
        adView->dispatchSDKEventParameters("onAdVisibilityChanged",
                                           platform::Dictionary{{"visible", visible ? "1" : "0"}});
}

void DVASlotViewability::handleErrorAction(const std::string& message, const std::string& action)
{
    if (auto* adView = m_host ? m_host->viewabilityAdView() : nullptr)
        adView->dispatchSDKEventParameters("onError",
                                           platform::Dictionary{{"message", message}, {"action", action}});
}

std::optional<std::string> DVASlotViewability::forcedAdOrientation() const
{
    if (!m_host)
        return std::nullopt;
    // Converts the host's integer orientation, where 0 means none.
    return DVAOrientationStringFromInterfaceOrientation(m_host->adViewForcedOrientation());
}

platform::Dictionary
DVASlotViewability::creativePositionDictionaryForViewabilityBounds(const platform::Rect& bounds)
{
    // Bounds that are not finite give all zeros rather than values JSON cannot hold.
    const platform::Rect rect = bounds.isFinite() ? bounds.standardized() : platform::Rect();
    return {{"width", rect.width()}, {"height", rect.height()}, {"x", rect.x()}, {"y", rect.y()}};
}

void DVASlotViewability::updatePositionFromView(platform::View& view)
{
    MAIN_THREAD_ONLY();
    if (!m_host)
        return;
    const platform::Rect applicationFrame =
        DVADevice::sharedInstance().standardizedOrientedApplicationFrame();
    // A changed application frame, such as after a rotation, resends the screen info before the
    // new positions go out.
    if (applicationFrame != m_usableInterfaceFrame)
        notifyOrientationToMRAIDCreative();
    auto* adView = m_host->viewabilityAdView();
    if (view.window()) {
        // The bounds go to window coordinates, then to interface orientation, then relative to the
        // application frame: a view at screen (0, 64) with the app frame at (0, 20) reports (0,
        // 44).
        const platform::Rect frame = offsetByMinusOrigin(
            DVAInterfaceOrientedScreenRect(view.convertRectToView(view.bounds(), nullptr)), applicationFrame);
        // Only a change is dispatched; an unchanged frame sends nothing.
        if (frame != m_creativeWebViewFrame) {
            m_creativeWebViewFrame = frame;
            if (adView)
                adView->dispatchSDKEventParameters("onSizeChanged",
                                                   creativePositionDictionaryForViewabilityBounds(frame));
        }
    }
    auto ownerFrame = m_host->ownerFrameInInterface();
    // When there is no owner frame, or it is the zero rect, no default position is sent.
    if (!ownerFrame || *ownerFrame == platform::Rect())
        return;
    // The default place is where the ad stood before it went full screen (expanded, resized, or
    // another part of it shown), whatever the screen's status bar does meanwhile.
    if (m_host->hasIntermission() && m_creativeAdFrame != platform::Rect())
        return;
    const platform::Rect frame = offsetByMinusOrigin(*ownerFrame, applicationFrame);
    if (frame == m_creativeAdFrame)
        return;
    m_creativeAdFrame = frame;
    if (adView)
        adView->dispatchSDKEventParameters("onDefaultPositionReceived",
                                           creativePositionDictionaryForViewabilityBounds(frame));
}

// Orientation.

void DVASlotViewability::beginListeningToDeviceOrientationChangeEvent()
{
    MAIN_THREAD_ONLY();
    // Calling again while already listening does nothing, so the immediate post below happens once
    // per listening period.
    if (m_orientationObserver)
        return;
    // Posting now sends the current orientation through the creative orientation observer, if one
    // is registered, without waiting for a rotation.
    didChangeDeviceOrientation();
    // Registered without a sender filter, so status bar orientation changes from any sender are
    // heard.
    m_orientationObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationDidChangeStatusBarOrientationNotification, nullptr,
        [weakSelf = weak_from_this()](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->didChangeDeviceOrientation();
        });
}

void DVASlotViewability::endListeningToDeviceOrientationChangeEvent()
{
    MAIN_THREAD_ONLY();
    if (!m_orientationObserver)
        return;
    m_orientationObserver.reset();
    m_creativeOrientationObserver.reset();
}

void DVASlotViewability::didChangeDeviceOrientation()
{
    // Re-posts as this object's own notification, which the observer registered in MRAIDAdDidLoad
    // listens for by naming this same object.
    platform::NotificationCenter::defaultCenter().post(kDVASlotCreativeOrientationChangedNotification, this);
}

} // namespace ads
