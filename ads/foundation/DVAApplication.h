#pragma once

// The SDK-wide record of the host application and its current session: it starts the SDK when the
// app has finished launching, runs the early activities once, follows the application's life cycle,
// decides when a new session begins, keeps the request and click counters every ad request carries,
// counts requests in flight, relays ad statistics to the request code, keeps the server-side
// application settings and the foreground ping, and drives the content fingerprint.
//
// One process-wide instance (sharedInstance()), never destroyed; tests make their own with
// create(). Life-cycle handlers and early activities run on the main thread; everything else may be
// called from any thread. Statistics updates are serialised on the "application-statistics" queue,
// pending ad statistics on "application-notification", other mutable state on "application-ivar-lock".

#include "ads/foundation/DVAConfiguration.h"
#include "ads/foundation/DVASlotMediationState.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"

#include <functional>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
class Window;
} // namespace platform

namespace ads {

class DVAContentQueue;
class DVARequester;
class DVAScheduler;

inline constexpr const char* kDVAApplicationConfigurationChangedNotification =
    "DVAApplicationConfigurationChangedNotification";
inline constexpr const char* kDVAApplicationStatisticsCurrentAdRequestCountChangedNotification =
    "DVAApplicationStatisticsCurrentAdRequestCountChangedNotification";

class DVAApplication : public DVAConfigurationDelegate,
                       public DVAStatisticDictionaryDelegate,
                       public std::enable_shared_from_this<DVAApplication> {
    struct PrivateTag {};

public:
    static constexpr double kDVADefaultSessionTimeoutSeconds = 300;

    static DVAApplication& sharedInstance();
    // Called once at start-up: once launching has finished and the first frame has been drawn, the
    // shared instance notes the launch and runs the early activities.
    static void registerLaunchObserver();
    // A fresh instance observing the life-cycle notifications (tests).
    static std::shared_ptr<DVAApplication> create();

    explicit DVAApplication(PrivateTag);
    ~DVAApplication() override;

    // Start.
    void runEarlyActivities();
    // The SDK's first use (a request or a slot) starts it if launching has not: once per process,
    // on the main thread, after the next frame, so nothing of it runs inside launch. Any thread.
    static void runEarlyActivitiesOnFirstUse();
    void runAdditionalEarlyActivities();
    void appDidFinishLaunching();
    bool hasRunEarlyActivities() const { return m_hasRunEarlyActivities.load(); }

    // Identity and flags.
    const std::string& version() const { return m_version; }
    const std::string& mainBundleIdentifier() const { return m_mainBundleIdentifier; }
    const std::string& sessionIdentifier() const { return m_sessionIdentifier; }
    const std::string& UUIDString() const { return m_UUIDString; }
    // Who is asking, for the SDK-core page: "appversion", "bundleid", "osversion", "rdid" (the raw
    // device identifier), "lat" (limit ad tracking, "1" or "0") and "sdkversion"; a missing value is "".
    platform::Dictionary parameters();
    bool active() const;
    void enableBackgroundAdLoading() { m_backgroundLoadingEnabled.store(true); }
    bool backgroundLoadingEnabled() const { return m_backgroundLoadingEnabled.load(); }
    bool backgroundReloadingEnabled() const;
    bool isSplitScreenEnabled() const;
    bool debugModeEnabled() const { return m_debugModeEnabled.load(); }
    void setDebugModeEnabled(bool enabled) { m_debugModeEnabled.store(enabled); }
    std::string inAppPreviewCreativeToken() const;
    void setInAppPreviewCreativeToken(std::string token);
    uint64_t nextViewabilityID();

    // Counters and statistics.
    DVAStatisticDictionary& statistics() { return *m_statistics; }
    DVAStatisticDictionary& nativeAdStatistics() { return *m_nativeAdStatistics; }
    platform::Dictionary nextRequestStatisticsDictionaryForSlot(const DVASlotMediationState& slot);
    void incrementTotalAdRequestCount();
    void decrementTotalAdRequestCount();
    void incrementTotalAdRequestCountInCurrentSession();
    void incrementSequenceNumber();
    void incrementTotalAdClickCount();
    std::string nextSequenceNumberAsString();
    int64_t timeSinceFirstAdRequestInMilliseconds() const;
    // Idempotent by the requester's identifier: a second begin counts nothing, an end of a request
    // not counted changes nothing.
    void requesterWillBeginRequest(DVARequester& requester);
    void requesterDidEndRequest(const DVARequester& requester);
    int64_t currentAdRequestCount() const;
    // The statistics of the ad whose click is taking the user out of the app.
    void willLeaveApplicationDueToClickOnAd(std::shared_ptr<DVAStatisticDictionary> adStatistics);
    std::set<std::shared_ptr<DVAStatisticDictionary>> pendingAdStatistics();
    void didNotSendAdStatistics(const std::set<std::shared_ptr<DVAStatisticDictionary>>& statistics);

    // DVAStatisticDictionaryDelegate: ads' statistics report here.
    std::shared_ptr<platform::DispatchQueue> notificationQueue() override { return m_notificationQueue; }
    void didUpdateStatisticDictionary(DVAStatisticDictionary& dictionary) override;

    // Windows, orientations and opening URLs (main thread, except supportsOrientations).
    // The key window, else the application delegate's window.
    platform::Window* mainWindow() const;
    // The main window's root controller, followed through what each one presents.
    platform::ViewController* topViewController() const;
    // The platform's orientation number (1 to 4) of the status bar, unless the top-most controller
    // presented from the key window's root is a full-screen ad forcing one
    // (DVAForcedAdOrientationProvider).
    int64_t topViewControllerOrientation() const;
    // The delegate's non-zero mask for the main window unless split screen is on, else the
    // application's own.
    uint32_t mainWindowSupportedInterfaceOrientations() const;
    // Whether the main window's orientations share a bit with the mask. Off the main thread it
    // answers from the mask cached before, while the main thread refreshes it.
    bool supportsOrientations(uint32_t mask);
    // Only the platform's allowed schemes open, and only those the desktop has an application for.
    void openURL(const platform::URL& url);
    bool canOpenURL(const platform::URL& url) const { return canOpenURLStrictUniversalLink(url, false); }
    // A strict link is an http or https one with the flag set: it opens only as a universal link,
    // which nothing on the desktop claims, so it never opens.
    void openURLStrictUniversalLink(const platform::URL& url, bool strictUniversalLink,
                                    std::function<void(bool success)> completion);
    // Whether openURLStrictUniversalLink would find something to open the URL.
    bool canOpenURLStrictUniversalLink(const platform::URL& url, bool strictUniversalLink) const;

    // Life cycle (main thread).
    void willEnterForeground();
    void willResignActive();
    void didBecomeActive();
    void didEnterBackground();
    bool shouldBeginNewSession() const;

    // The process-wide view inside a window for the SDK's views that need one (main thread): a
    // DVAPlaceholderView at the back of the main window, or a hidden window of its own when
    // "dvas:hidden_placeholder_window:enabled" is set. Made on first use, and again when the
    // window holding it was destroyed.
    static platform::View& placeholderView();
    // Destroys the placeholder (out of its window) or the hidden window, so the next use makes one anew.
    static void resetPlaceholderViewForTesting();

    // Content fingerprint: while hashing runs, every "traversal_interval" seconds the text the top
    // view controller's web views and text views show becomes a fingerprint in the content queue. Any thread.
    // Starting while hashing runs does nothing; starting again after a stop replaces the queue.
    void startContentHashing();
    // The content queue stays, so the last fingerprints are still served until the next start.
    void stopContentHashing();
    std::shared_ptr<DVAContentQueue> contentQueue() const;
    // The best-scored queued fingerprint, its score lowered so the next request prefers another;
    // nothing when no content has a positive score.
    std::optional<std::string> fingerprintWithServedPenaltyDeduction();

    // Server-side application settings and the foreground ping.
    std::shared_ptr<DVAConfiguration> configuration();
    void configurationDidUpdate(DVAConfiguration& configuration) override;
    void loadServerSideConfigurationForPublisherApplicationID(std::string identifier);
    void loadServerSideConfigurationIfNeeded();
    void refreshServerSideConfiguration();
    std::optional<std::string> javaScriptForRequestingServerSideConfiguration();
    void sendForegroundPing();
    std::vector<std::string> availableAdapterNames() const;
    void setAvailableAdapterNames(std::vector<std::string> names);
    void updateAvailableAdapterNamesWithPotentialAdapterNames(const std::vector<std::string>& names);
    // The store's metadata file the app was installed with, beside its documents folder; nothing
    // when there is no such folder.
    static std::optional<std::filesystem::path> iTunesMetadataPath();
    // That file's dictionary, read once per process; empty when it is missing or holds no dictionary.
    static const platform::Dictionary& iTunesMetadata();
    // The dictionary a metadata file holds, read now; empty on any fault.
    static platform::Dictionary iTunesMetadataAtPath(const std::filesystem::path& path);

private:
    friend class DVARequester;

    void requesterDidEndRequestWithIdentifier(uint64_t identifier);
    void observeLifeCycle();
    void recordUserEngagement();
    void resetPreqsInSession();
    void resetTimeInSession();
    void updateTimeInSession() REQUIRES(*m_statisticsQueue);
    void postCurrentAdRequestCountChanged();
    std::shared_ptr<DVAConfiguration> createConfiguration();

    const std::string m_version;
    const std::string m_mainBundleIdentifier;
    const std::string m_sessionIdentifier;
    const std::string m_UUIDString;

    const std::shared_ptr<platform::DispatchQueue> m_notificationQueue;
    const std::shared_ptr<platform::DispatchQueue> m_statisticsQueue;
    const std::shared_ptr<platform::DispatchQueue> m_ivarLockQueue;
    const std::shared_ptr<DVAStatisticDictionary> m_statistics;
    const std::shared_ptr<DVAStatisticDictionary> m_nativeAdStatistics;

    std::set<std::shared_ptr<DVAStatisticDictionary>> m_adStatistics GUARDED_BY(*m_notificationQueue);
    std::shared_ptr<DVAStatisticDictionary> m_backgroundingAd GUARDED_BY(*m_statisticsQueue);

    std::set<uint64_t> m_adRequesters GUARDED_BY(*m_ivarLockQueue);
    uint64_t m_viewabilityID GUARDED_BY(*m_ivarLockQueue){0};
    std::string m_inAppPreviewCreativeToken GUARDED_BY(*m_ivarLockQueue);
    std::shared_ptr<DVAConfiguration> m_configuration GUARDED_BY(*m_ivarLockQueue);
    bool m_needsConfigurationUpdate GUARDED_BY(*m_ivarLockQueue){false};
    bool m_isConfigurationUpdatePublisherInitiated GUARDED_BY(*m_ivarLockQueue){false};
    std::vector<std::string> m_availableAdapterNames GUARDED_BY(*m_ivarLockQueue);
    uint32_t m_mainWindowSupportedInterfaceOrientations GUARDED_BY(*m_ivarLockQueue){30};
    std::shared_ptr<platform::DispatchQueue> m_contentHashingQueue GUARDED_BY(*m_ivarLockQueue);
    std::shared_ptr<DVAContentQueue> m_contentQueue GUARDED_BY(*m_ivarLockQueue);
    std::shared_ptr<DVAScheduler> m_contentHashingScheduler GUARDED_BY(*m_ivarLockQueue);

    std::atomic<bool> m_appFinishedLaunching{false};
    std::atomic<bool> m_isInBackground{false};
    std::atomic<bool> m_hasRunEarlyActivities{false};
    std::atomic<bool> m_hasRunAdditionalEarlyActivities{false};
    std::atomic<bool> m_backgroundLoadingEnabled{false};
    std::atomic<bool> m_debugModeEnabled{false};

    std::vector<std::unique_ptr<platform::ObserverToken>> m_lifeCycleObservers;
};

} // namespace ads
