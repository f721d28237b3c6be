/*
 * Holds the process-wide application state that the SDK reports with ad requests: app version,
 * bundle id, a random session id, and a statistics dictionary of request, click and session
 * counters. After launch it runs early activities on the main thread once the first frame is
 * drawn, then optional additional ones. It follows life-cycle notifications to track foreground,
 * background and session timeouts. Three serial queues guard shared state: the statistics queue
 * for per-request counter updates, the ivar lock queue for the preview token, viewability ids and
 * the in-flight requester set, and the notification queue for ad statistics waiting to be sent.
 */
#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVACrashReporterProvider.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVADisplayEarlyActivities.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAFormatsEarlyActivities.h"
#include "ads/foundation/DVAInAppPurchaseReporting.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVARequester.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAShim.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/NetworkStackWarmUp.h"
#include "platform/services/AdvertisingIdentifier.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/web/WebView.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace ads {

namespace {

// Read straight from user defaults, not through DVASettingsKey like the other settings, by
// shouldBeginNewSession.
constexpr std::string_view sessionTimeoutKey = "dvas:app_activity_tracker:app_session_timeout_ms";

// "2.1" → "2.1.0", "1.2.3.4" → "1.2.3", "7b" → "7.0.0": three integers, each its text's leading number.
std::string normalizedVersion(std::string_view text)
{
    std::string result;
    for (int part = 0; part < 3; ++part) {
        // Each pass takes the text up to the next dot; once dots run out the remainder is empty,
        // so missing parts read as 0.
        std::size_t dot = text.find('.');
        std::string_view piece = text.substr(0, dot);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        long number = 0;
        // from_chars stops at the first non-digit and leaves `number` at 0 on failure or overflow,
        // so "7b" gives 7 and "" or "x" gives 0.
        std::from_chars(piece.data(), piece.data() + piece.size(), number);
        if (part > 0)
            result += '.';
        result += std::to_string(number);
    }
    return result;
}

std::string infoString(std::string_view key)
{
    const auto* value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    // A missing key or a non-string value gives empty text, which normalizedVersion turns into
    // "0.0.0".
    return value && value->isString() ? *value->asString() : std::string();
}

std::string applicationVersion()
{
    std::string shortVersion = normalizedVersion(infoString("CFBundleShortVersionString"));
    std::string build = normalizedVersion(infoString("CFBundleVersion"));
    // Format 2 joins both, so "2.1" with build "45" gives "2.1.0.45.0.0"; format 1 gives the build
    // alone; any other value gives the short version.
    switch (DVAUserDefaults().integerForKey(DVASettingsKey("dvas:version_number_format_type"))) {
    case 2:
        return shortVersion + "." + build;
    case 1:
        return build;
    default:
        return shortVersion;
    }
}

std::string makeSessionIdentifier()
{
    // Eight random bytes read as a 64-bit number in native byte order; if the random source fails,
    // the id is "0".
    auto bytes = platform::secureRandomBytes(sizeof(uint64_t));
    uint64_t number = 0;
    if (!bytes.isError())
        std::memcpy(&number, bytes->data(), sizeof number);
    return std::to_string(number);
}

// A value "answers boolValue" when it is a number or text, as the Info.plist key may hold either.
std::optional<bool> infoBool(std::string_view key)
{
    const auto* value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    if (!value || !(value->isNumber() || value->isString()))
        return std::nullopt;
    return value->boolValue();
}

} // namespace

DVAApplication& DVAApplication::sharedInstance()
{
    // The instance lives in a never-freed heap shared_ptr, which keeps it alive through exit.
    // Because create() puts it in a shared_ptr, weak_from_this works in its observers.
    static auto* s_instance = new std::shared_ptr<DVAApplication>(create());
    return **s_instance;
}

void DVAApplication::registerLaunchObserver()
{
    MAIN_THREAD_ONLY();
    // The token is kept in a never-freed static, so a second call finds it set and adds no second
    // observer.
    static auto* s_launchObserver = new std::unique_ptr<platform::ObserverToken>;
    if (*s_launchObserver)
        return;
    *s_launchObserver = platform::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationDidFinishLaunchingNotification", nullptr, [](const platform::Notification&) {
            // The early activities need the main thread, whichever thread a shim runs the block on.
            // They wait for the first frame, so the person sees the app before the SDK does its work.
            auto start = [] {
                DVARunOnMainThread([] {
                    platform::ScreenRenderer::performAfterNextFrame([] {
                        auto& application = sharedInstance();
                        application.appDidFinishLaunching();
                        application.runEarlyActivities();
                    });
                });
            };
            // A registered shim decides when the SDK starts; without one it starts now.
            if (auto shim = DVARegisteredShim())
                shim->executeForImplementationBlock(0, start);
            else
                start();
        });
}

std::shared_ptr<DVAApplication> DVAApplication::create()
{
    // Observers are added only after construction, because weak_from_this is still empty inside
    // the constructor.
    auto application = std::make_shared<DVAApplication>(PrivateTag{});
    application->observeLifeCycle();
    return application;
}

DVAApplication::DVAApplication(PrivateTag)
    : m_version(applicationVersion()), m_mainBundleIdentifier(platform::Bundle::main().bundleIdentifier()),
      m_sessionIdentifier(makeSessionIdentifier()),
      m_UUIDString(platform::AdvertisingIdentifier::makeUUIDString()),
      m_notificationQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("application-notification"))),
      m_statisticsQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("application-statistics"))),
      m_ivarLockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("application-ivar-lock"))),
      m_statistics(DVAStatisticDictionary::create()), m_nativeAdStatistics(DVAStatisticDictionary::create())
{
    m_statistics->setObjectForKeyedSubscript(m_sessionIdentifier, "session_id");
    m_statistics->decrementNumberForKeyShouldNotifyDelegate("preqs", false);
    // Restores the persisted per-session request count, or -1 when none is stored;
    // resetPreqsInSession also writes -1.
    auto storedInSession = DVASettingsObject("preqs_in_session");
    m_statistics->setObjectForKeyedSubscript(storedInSession ? *storedInSession : platform::Value(-1),
                                             "preqs_in_session");
}

DVAApplication::~DVAApplication()
{
    // Drops the life-cycle observer tokens first. Then it waits on each queue with an empty block,
    // so work already queued on it finishes before the members go away.
    m_lifeCycleObservers.clear();
    m_statisticsQueue->sync([] {});
    m_ivarLockQueue->sync([] {});
    m_notificationQueue->sync([] {});
}

void DVAApplication::observeLifeCycle()
{
    // Each observer holds only a weak pointer, so observing never keeps the application alive, and
    // a notification after it is gone does nothing.
    auto observe = [this](const char* name, void (DVAApplication::*handler)()) {
        std::weak_ptr<DVAApplication> weakSelf = weak_from_this();
        m_lifeCycleObservers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [weakSelf, handler](const platform::Notification&) {
                if (auto self = weakSelf.lock())
                    ((*self).*handler)();
            }));
    };
    observe("UIApplicationDidBecomeActiveNotification", &DVAApplication::didBecomeActive);
    observe("UIApplicationWillEnterForegroundNotification", &DVAApplication::willEnterForeground);
    observe("UIApplicationWillResignActiveNotification", &DVAApplication::willResignActive);
    observe("UIApplicationDidEnterBackgroundNotification", &DVAApplication::didEnterBackground);
}

void DVAApplication::appDidFinishLaunching()
{
    m_appFinishedLaunching.store(true);
}

void DVAApplication::runEarlyActivitiesOnFirstUse()
{
    static std::once_flag once;
    // call_once starts the first-use path at most once per process, even from several threads.
    // runEarlyActivities also checks its own flag, so this path and the launch path together run
    // the activities once.
    std::call_once(once, [] {
        DVARunOnMainThread([] {
            platform::ScreenRenderer::performAfterNextFrame([] { sharedInstance().runEarlyActivities(); });
        });
    });
}

void DVAApplication::runEarlyActivities()
{
    MAIN_THREAD_ONLY();
    // The flag is set only at the end, and both the launch and first-use paths run here on the
    // main thread, so whichever comes second returns here.
    if (m_hasRunEarlyActivities.load())
        return;
    if (auto display = DVARegisteredDisplayEarlyActivities()) {
        display->makeAdURLStash();
        display->registerURLProtocol();
    }
    DVADevice::sharedInstance().cacheStaticParameters();
    // The temporary directory is cleared at each start. A failure to remove it is logged at level
    // 1 and start-up goes on.
    if (auto temporary = DVATemporaryDirectoryURL(false);
        !temporary.isError() && platform::fileExists(*temporary)) {
        if (auto removed = platform::removeItem(*temporary); removed.isError())
            DVALogWithLevel(1, "Failed to remove the temporary directory: %@",
                            {removed.error().localizedDescription()});
    }
    // Called only so the network singleton is created now.
    DVANetwork::sharedInstance();
    if (auto purchases = DVARegisteredInAppPurchaseReporting(); purchases && purchases->shouldBeEnabled())
        purchases->enableReporting();
    if (auto crashReporter = DVARegisteredCrashReporterProvider())
        crashReporter->makeSharedInstance();
    // Ads show in web views and come over HTTP and TLS: the web engine, libsoup and the TLS backend with
    // its certificates load meanwhile, off the main thread, now that the app is up (beside the launch they
    // took the cores and locks its first frame waited for).
    platform::WebView::warmUpEngineInBackground();
    platform::warmUpTlsInBackground();
    DVAInjectedSettings::sharedInstance();
    // When the Info.plist key DVADelayEarlyActivities is present, it decides: true postpones the
    // additional activities and false runs them. Without the key, the cached auto_init flag
    // decides. For example, key absent and auto_init true runs them; key true skips them whatever
    // auto_init says.
    bool autoInit = DVABoolCacheValue("auto_init");
    auto delay = infoBool("DVADelayEarlyActivities");
    if (delay ? !*delay : autoInit)
        runAdditionalEarlyActivities();
    // Treats the start as entering the foreground, so the session check, engagement time and
    // foreground ping happen without waiting for a foreground notification.
    willEnterForeground();
    m_hasRunEarlyActivities.store(true);
}

void DVAApplication::runAdditionalEarlyActivities()
{
    // Runs on the main thread through a weak pointer. Its own flag, set at the end, makes a repeat
    // call return early.
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self || self->m_hasRunAdditionalEarlyActivities.load())
            return;
        if (auto pinger = DVARegisteredPinger())
            pinger->start();
        DVADevice::sharedInstance().cacheAdditionalStaticParameters();
        if (DVASettingsBool("content_url_enabled", false))
            self->startContentHashing();
        auto poolSetting = DVASettingsObject("dvas:interstitial_ad_pool:enabled");
        auto formats = DVARegisteredFormatsEarlyActivities();
        // The interstitial pool is built on a global queue only when the setting exists, its text
        // is not empty and it reads true.
        if (formats && poolSetting && poolSetting->stringValue() != "" && poolSetting->boolValue())
            platform::DispatchQueue::global().async([formats] { formats->makeInterstitialCache(); });
        if (formats)
            formats->makeRewardBasedVideoAd();
        // Server-side configuration is refreshed only once an app_id is configured.
        if (self->configuration()->objectForKeyedSubscript("app_id"))
            self->refreshServerSideConfiguration();
        self->m_hasRunAdditionalEarlyActivities.store(true);
    });
}

bool DVAApplication::active() const
{
    // Reads inactive only when the app is both in the background and done launching; before
    // launching finishes it reads active even in the background.
    return !(m_isInBackground.load() && m_appFinishedLaunching.load());
}

bool DVAApplication::backgroundReloadingEnabled() const
{
    // Needs both background loading and the bg_reload_enabled setting, which defaults to false.
    return backgroundLoadingEnabled() && DVASettingsBool("bg_reload_enabled", false);
}

bool DVAApplication::isSplitScreenEnabled() const
{
    return DVASettingsBool("application_supports_split_screen", false);
}

std::string DVAApplication::inAppPreviewCreativeToken() const
{
    std::string token;
    // The token is read and written only on the ivar lock queue, and callers get a copy.
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        token = m_inAppPreviewCreativeToken;
    });
    return token;
}

void DVAApplication::setInAppPreviewCreativeToken(std::string token)
{
    m_ivarLockQueue->sync([&] {
        ON_QUEUE(*m_ivarLockQueue);
        m_inAppPreviewCreativeToken = std::move(token);
    });
}

uint64_t DVAApplication::nextViewabilityID()
{
    uint64_t identifier = 0;
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        // Pre-increment makes the first id 1, so 0 is never handed out. The lock queue gives
        // concurrent callers distinct ids.
        identifier = ++m_viewabilityID;
    });
    return identifier;
}

void DVAApplication::incrementTotalAdRequestCount()
{
    m_statistics->incrementNumberForKeyShouldNotifyDelegate("preqs", false);
}

void DVAApplication::decrementTotalAdRequestCount()
{
    m_statistics->decrementNumberForKeyShouldNotifyDelegate("preqs", false);
}

void DVAApplication::incrementTotalAdRequestCountInCurrentSession()
{
    m_statistics->incrementNumberForKeyShouldNotifyDelegate("preqs_in_session", false);
    // The session count is persisted after each increment, so the constructor can restore it on
    // the next start until a session reset removes it.
    if (auto value = m_statistics->objectForKeyedSubscript("preqs_in_session"))
        DVASetSettingsObject("preqs_in_session", *value);
}

void DVAApplication::incrementSequenceNumber()
{
    m_statistics->incrementNumberForKeyShouldNotifyDelegate("seq_num", false);
}

void DVAApplication::incrementTotalAdClickCount()
{
    m_statistics->incrementNumberForKeyShouldNotifyDelegate("pclick", false);
}

std::string DVAApplication::nextSequenceNumberAsString()
{
    std::string text;
    // The increment and the read happen together on the statistics queue.
    m_statisticsQueue->sync([&] {
        incrementSequenceNumber();
        text = m_statistics->objectForKeyedSubscript("preqs").value_or(platform::Value(0)).stringValue();
    });
    return text;
}

int64_t DVAApplication::timeSinceFirstAdRequestInMilliseconds() const
{
    // Milliseconds since basets, the monotonic time stored by the first counted request; 0 until a
    // request has been counted.
    auto base = m_statistics->objectForKeyedSubscript("basets");
    if (!base)
        return 0;
    return static_cast<int64_t>(DVAMonotonicMilliseconds()) - base->integerValue();
}

void DVAApplication::updateTimeInSession()
{
    double now = DVASecondsSinceBoot();
    double start = DVAUserDefaults().doubleForKey(DVASettingsKey("time_in_session"));
    // A stored start of 0 means no session start yet, and resetTimeInSession also writes 0. In
    // that case the current boot-relative time becomes the start and the time in session reads 0.
    // Otherwise it is the difference: a start of 100 s and now 160 s give 60.
    if (start == 0) {
        m_statistics->setObjectForKeyedSubscript(0.0, "time_in_session");
        DVASetSettingsObject("time_in_session", now);
        return;
    }
    m_statistics->setObjectForKeyedSubscript(now - start, "time_in_session");
}

platform::Dictionary DVAApplication::nextRequestStatisticsDictionaryForSlot(const DVASlotMediationState& slot)
{
    bool isBeingMediated = slot.isBeingMediated();
    bool isMediating = slot.isMediating();
    m_statisticsQueue->sync([&] {
        ON_QUEUE(*m_statisticsQueue);
        int64_t now = static_cast<int64_t>(DVAMonotonicMilliseconds());
        m_statistics->setObjectForKeyedSubscript(now, "currts");
        // basets is set only on the first request and kept afterwards.
        if (!m_statistics->objectForKeyedSubscript("basets"))
            m_statistics->setObjectForKeyedSubscript(now, "basets");
        incrementSequenceNumber();
        updateTimeInSession();
        auto checkSetting = DVASettingsObject("dvas:mediating_slot_check:enabled");
        bool isCheckEnabled = checkSetting && checkSetting->boolValue();
        // With the mediating-slot check on, only requests not being mediated add to preqs. With it
        // off, a mediating slot's request takes one back and every other request adds one. For
        // example, check off and isMediating true lowers preqs by 1.
        if (isCheckEnabled) {
            if (!isBeingMediated)
                incrementTotalAdRequestCount();
        } else if (isMediating) {
            decrementTotalAdRequestCount();
        } else {
            incrementTotalAdRequestCount();
        }
        // In both modes the per-session count skips requests that are being mediated.
        if (!isBeingMediated)
            incrementTotalAdRequestCountInCurrentSession();
        // Each counted request also moves the engagement time that shouldBeginNewSession measures
        // from.
        recordUserEngagement();
    });
    return m_statistics->dictionary();
}

platform::Dictionary DVAApplication::parameters()
{
    auto& device = DVADevice::sharedInstance();
    return platform::Dictionary{
        {"appversion", m_version},
        {"bundleid", m_mainBundleIdentifier},
        {"osversion", device.systemVersion()},
        {"rdid", device.rawDeviceIdentifier()},
        {"lat", device.limitAdTrackingString()},
        {"sdkversion", kDVASDKVersion},
    };
}

void DVAApplication::postCurrentAdRequestCountChanged()
{
    // Posted from a global queue, never on the caller's thread, as observers expect.
    platform::DispatchQueue::global().async([] {
        platform::NotificationCenter::defaultCenter().post(
            kDVAApplicationStatisticsCurrentAdRequestCountChangedNotification);
    });
}

void DVAApplication::requesterWillBeginRequest(DVARequester& requester)
{
    bool added = false;
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        // insert reports false for an identifier already counted, so a requester that begins twice
        // is counted once in crqc.
        added = m_adRequesters.insert(requester.identifier()).second;
    });
    if (!added)
        return;
    // The requester keeps a weak pointer back to the application that counted it.
    requester.m_countedBy = weak_from_this();
    m_statistics->incrementNumberForKeyShouldNotifyDelegate("crqc", false);
    postCurrentAdRequestCountChanged();
}

void DVAApplication::requesterDidEndRequest(const DVARequester& requester)
{
    requesterDidEndRequestWithIdentifier(requester.identifier());
}

void DVAApplication::requesterDidEndRequestWithIdentifier(uint64_t identifier)
{
    // Begin is synchronous and end is queued on the same serial queue, so an end called after its
    // begin is handled after it. An identifier not in the set changes nothing.
    m_ivarLockQueue->async([self = shared_from_this(), identifier] {
        ON_QUEUE(*self->m_ivarLockQueue);
        if (self->m_adRequesters.erase(identifier) == 0)
            return;
        self->m_statistics->decrementNumberForKeyShouldNotifyDelegate("crqc", false);
        self->postCurrentAdRequestCountChanged();
    });
}

int64_t DVAApplication::currentAdRequestCount() const
{
    return m_statistics->objectForKeyedSubscript("crqc").value_or(platform::Value(0)).integerValue();
}

void DVAApplication::willLeaveApplicationDueToClickOnAd(std::shared_ptr<DVAStatisticDictionary> adStatistics)
{
    m_statisticsQueue->asyncAccess([self = shared_from_this(), adStatistics = std::move(adStatistics)] {
        ON_QUEUE(*self->m_statisticsQueue);
        // Only the last clicked ad is kept; didBecomeActive takes it when the app comes back.
        self->m_backgroundingAd = adStatistics;
    });
}

void DVAApplication::didUpdateStatisticDictionary(DVAStatisticDictionary& dictionary)
{
    // Called on the notification queue, which guards the pending set.
    ON_QUEUE(*m_notificationQueue);
    // The pending set holds shared pointers, so an ad updated several times waits only once.
    m_adStatistics.insert(dictionary.shared_from_this());
}

std::set<std::shared_ptr<DVAStatisticDictionary>> DVAApplication::pendingAdStatistics()
{
    std::set<std::shared_ptr<DVAStatisticDictionary>> pending;
    m_notificationQueue->syncAccess([&] {
        ON_QUEUE(*m_notificationQueue);
        // Swapping hands over every pending dictionary and leaves the set empty;
        // didNotSendAdStatistics puts back those that were not sent.
        pending.swap(m_adStatistics);
    });
    return pending;
}

void DVAApplication::didNotSendAdStatistics(
    const std::set<std::shared_ptr<DVAStatisticDictionary>>& statistics)
{
    m_notificationQueue->sync([&] {
        ON_QUEUE(*m_notificationQueue);
        m_adStatistics.insert(statistics.begin(), statistics.end());
    });
}

bool DVAApplication::shouldBeginNewSession() const
{
    double now = DVASecondsSinceBoot();
    double last = DVAUserDefaults().doubleForKey(DVASettingsKey("last_user_engagement_boot_time_interval"));
    // The SDK-core writer stores the delivered milliseconds already divided by 1000, so the stored
    // number is seconds; dividing again would make every timeout 1000 times too short.
    double timeout = kDVADefaultSessionTimeoutSeconds;
    // A stored timeout is used only when it is a finite positive number; otherwise the default
    // stays.
    if (auto stored = DVAUserDefaults().objectForKey(sessionTimeoutKey); stored && stored->isNumber()) {
        double seconds = stored->doubleValue();
        if (std::isfinite(seconds) && seconds > 0)
            timeout = seconds;
    }
    double sinceEngagement = now - last;
    // A boot-relative clock lower than the stored time, as after a reboot, also starts a session,
    // while a stored time of 0 never times out. With last 500 s and a timeout of 1800 s: now 2300
    // s stays in the session, and now 2400 s starts a new one.
    return sinceEngagement <= 0 || (last > 0 && sinceEngagement > timeout);
}

void DVAApplication::resetPreqsInSession()
{
    m_statisticsQueue->sync([&] {
        // -1 marks a session with no requests yet, the same value the constructor uses when
        // nothing is stored.
        m_statistics->setObjectForKeyedSubscript(-1, "preqs_in_session");
        DVARemoveSettingsObject("preqs_in_session");
    });
}

void DVAApplication::resetTimeInSession()
{
    m_statisticsQueue->sync([&] {
        m_statistics->setObjectForKeyedSubscript(0.0, "time_in_session");
        DVASetSettingsObject("time_in_session", 0.0);
    });
}

void DVAApplication::recordUserEngagement()
{
    DVASetSettingsObject("last_user_engagement_boot_time_interval", DVASecondsSinceBoot());
}

void DVAApplication::willEnterForeground()
{
    MAIN_THREAD_ONLY();
    m_isInBackground.store(false);
    // Resets are checked before engagement is recorded, since recording moves the time the check
    // compares against.
    if (shouldBeginNewSession()) {
        resetPreqsInSession();
        resetTimeInSession();
    }
    recordUserEngagement();
    sendForegroundPing();
}

void DVAApplication::willResignActive()
{
    MAIN_THREAD_ONLY();
    recordUserEngagement();
}

void DVAApplication::didEnterBackground()
{
    MAIN_THREAD_ONLY();
    m_isInBackground.store(true);
}

void DVAApplication::didBecomeActive()
{
    MAIN_THREAD_ONLY();
    m_isInBackground.store(false);
    // The click hand-off runs on the statistics queue, where m_backgroundingAd is written. The ad
    // is taken and cleared, so a return reports its click once.
    m_statisticsQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_statisticsQueue);
        auto clickedAd = std::move(self->m_backgroundingAd);
        self->m_backgroundingAd = nullptr;
        if (!clickedAd)
            return;
        auto now = static_cast<int64_t>(DVAMonotonicMilliseconds());
        auto clickTime = clickedAd->objectForKeyedSubscript("tclickcurr");
        if (!clickTime)
            return;
        // Appends a pair of click time and return time, both in monotonic milliseconds, to tclick
        // on a global queue, notifying the delegate.
        platform::DispatchQueue::global().async([self, pair = platform::Array{*clickTime, now}] {
            self->m_statistics->addObjectToArrayWithKeyShouldNotifyDelegate(pair, "tclick", true);
        });
    });
}

} // namespace ads
