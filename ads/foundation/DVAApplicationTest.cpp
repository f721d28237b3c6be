/*
 * Tests DVAApplication's launch and early activities, request counters and sessions, request
 * parameters, in-flight requesters, click and ad statistics, the foreground ping and server-side
 * settings. A RecordingNeighbours double is registered in every neighbour role, and each call it
 * receives is recorded as a string that the tests compare in order. The fixture sets up a manual
 * clock, scoped settings and per-process cache and data folders under a temporary root, which is
 * removed after the main loop is drained. Launch tests run in child processes, because the early
 * activities run only once per process.
 */
#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVACrashReporterProvider.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVADisplayEarlyActivities.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAFormatsEarlyActivities.h"
#include "ads/foundation/DVAInAppPurchaseReporting.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVARequestSignalProvider.h"
#include "ads/foundation/DVARequester.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAShim.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/AdvertisingIdentifier.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Recording doubles of the neighbours the application calls, registered one by one.
class RecordingNeighbours : public DVAPingerService,
                            public DVASDKCoreCommandRunner,
                            public DVADisplayEarlyActivities,
                            public DVAFormatsEarlyActivities,
                            public DVACrashReporterProvider,
                            public DVAInAppPurchaseReporting,
                            public DVARequestSignalProvider {
public:
    // One object fills every role, so a single calls() list shows the order across all of them.
    static void registerEach(const std::shared_ptr<RecordingNeighbours>& self)
    {
        DVARegisterPinger(self);
        DVARegisterSDKCoreCommandRunner(self);
        DVARegisterDisplayEarlyActivities(self);
        DVARegisterInAppPurchaseReporting(self);
        DVARegisterRequestSignalProvider(self);
        DVARegisterFormatsEarlyActivities(self);
        DVARegisterCrashReporterProvider(self);
    }

    void makeAdURLStash() override { record("makeAdURLStash"); }
    void makeInterstitialCache() override { record("makeInterstitialCache"); }
    void makeRewardBasedVideoAd() override { record("makeRewardBasedVideoAd"); }
    // Recorded as "makeCrashReporter" so the expected lists can tell this creation apart from the
    // others.
    void makeSharedInstance() override { record("makeCrashReporter"); }
    void registerURLProtocol() override { record("registerURLProtocol"); }
    // Answering true lets the early activities go on to enableReporting, which the ordering test
    // expects.
    bool shouldBeEnabled() override { return true; }
    void enableReporting() override { record("enableInAppPurchaseReporting"); }
    void disableReporting() override { record("disableInAppPurchaseReporting"); }
    void start() override { record("pinger.start"); }
    void pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                const std::string& retryURLString) override
    {
        // Group key, URL and retry URL go into one string, so a test checks all three with one
        // comparison.
        record("ping " + groupKey + " " + url.absoluteString() + " " + retryURLString);
    }
    void executeJavaScriptFromBlockWhenReadyWithCompletionBlock(DVASDKCoreCommandBlock block,
                                                                DVASDKCoreCommandCompletion) override
    {
        // Blocks are kept under the mutex and the completion is dropped; tests call the blocks
        // themselves to see the script each one yields.
        platform::MutexLocker lock(m_mutex);
        m_scriptBlocks.push_back(std::move(block));
    }
    std::optional<platform::Dictionary> requestSignalDictionary() override { return signal; }

    // Returns a copy taken under the lock, so a test can read it while another thread is still
    // recording.
    std::vector<std::string> calls()
    {
        platform::MutexLocker lock(m_mutex);
        return m_calls;
    }
    std::vector<DVASDKCoreCommandBlock> scriptBlocks()
    {
        platform::MutexLocker lock(m_mutex);
        return m_scriptBlocks;
    }
    void record(std::string call)
    {
        platform::MutexLocker lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    // What the request signal answers (main thread).
    std::optional<platform::Dictionary> signal;

private:
    // Calls can arrive from other threads, such as the ad-load thread in the auto-init test, so
    // both recording lists are guarded.
    platform::Mutex m_mutex;
    std::vector<std::string> m_calls GUARDED_BY(m_mutex);
    std::vector<DVASDKCoreCommandBlock> m_scriptBlocks GUARDED_BY(m_mutex);
};

// Answers the two mediation questions with fixed values, so a test picks the kind of slot a
// request comes from.
class FixedSlot : public DVASlotMediationState {
public:
    FixedSlot(bool beingMediated, bool mediating) : m_beingMediated(beingMediated), m_mediating(mediating) {}
    bool isBeingMediated() const override { return m_beingMediated; }
    bool isMediating() const override { return m_mediating; }

private:
    bool m_beingMediated;
    bool m_mediating;
};

class DVAApplicationTest : public testing::Test {
protected:
    // Pointing the cache and data folders under one per-process root keeps files from one test run
    // away from another's and lets the destructor remove them all.
    DVAApplicationTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-application-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()},
                         {"XDG_DATA_HOME", (m_root / "data").string()}})
    {
        // Registered in the body, after m_registrations and m_neighbours are initialised.
        RecordingNeighbours::registerEach(m_neighbours);
    }
    ~DVAApplicationTest() override
    {
        // Work still queued on the main loop may write files, so it runs before the folders are
        // removed.
        platform::drainMainLoop();
        std::filesystem::remove_all(m_root);
    }

    // Configuration changes are archived from a global queue; tests wait for the archive to show
    // the last change, so no late write lands in the next test's store.
    std::optional<platform::Value> archivedConfigurationValue(std::string_view key)
    {
        // Each step that fails (missing archive, not data, unarchiving, decoding) gives nullopt,
        // so a caller's spinUntil just keeps waiting.
        auto archive = DVASettingsObject("DVAApplicationConfiguration");
        if (!archive || !archive->isData())
            return std::nullopt;
        auto coder = platform::KeyedUnarchiver::create(*archive->asData());
        if (coder.isError())
            return std::nullopt;
        auto configuration = DVAConfiguration::initWithCoder(*coder);
        if (configuration.isError())
            return std::nullopt;
        return (*configuration)->objectForKeyedSubscript(key);
    }

    int64_t statistic(DVAApplication& application, std::string_view key)
    {
        // A missing key falls back to a default-constructed Value before integerValue is read.
        return application.statistics()
            .objectForKeyedSubscript(key)
            .value_or(platform::Value())
            .integerValue();
    }

    // Declared first, so destroyed last among the members.
    DVAScopedRegistrations m_registrations;
    platform::ScopedManualClock m_clock;
    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    DVAScopedSettings m_settings;
    std::shared_ptr<RecordingNeighbours> m_neighbours = std::make_shared<RecordingNeighbours>();
};

// With auto_init set, the six activities each run exactly once and in this order, however often
// the run methods are called.
TEST_F(DVAApplicationTest, EarlyActivitiesRunOnceAndInOrder)
{
    DVABoolCacheSetValue("auto_init", true);
    auto application = DVAApplication::create();
    application->appDidFinishLaunching();
    application->runEarlyActivities();
    application->runEarlyActivities();
    application->runAdditionalEarlyActivities();
    EXPECT_TRUE(application->hasRunEarlyActivities());
    EXPECT_EQ(
        m_neighbours->calls(),
        (std::vector<std::string>{"makeAdURLStash", "registerURLProtocol", "enableInAppPurchaseReporting",
                                  "makeCrashReporter", "pinger.start", "makeRewardBasedVideoAd"}));
}

TEST_F(DVAApplicationTest, WithoutAutoInitTheAdditionalActivitiesWaitForTheFirstAdLoad)
{
    auto application = DVAApplication::create();
    application->runEarlyActivities();
    // Without auto_init only the first four run here; the other two wait for
    // runAdditionalEarlyActivities.
    EXPECT_EQ(m_neighbours->calls().size(), 4u);
    std::thread adLoad([&] { application->runAdditionalEarlyActivities(); });
    adLoad.join();
    // Called from another thread, the additional activities may finish on the main loop, so the
    // test spins until both have been recorded.
    ASSERT_TRUE(platform::spinUntil([&] { return m_neighbours->calls().size() == 6; }));
    EXPECT_EQ(m_neighbours->calls()[4], "pinger.start");
}

TEST_F(DVAApplicationTest, RequestCountersFollowProcessAndSession)
{
    auto application = DVAApplication::create();
    FixedSlot plain(false, false);
    // The first request sees no earlier requests: preqs and preqs_in_session are 0, seq_num is 1,
    // and the base and current timestamps match.
    auto first = application->nextRequestStatisticsDictionaryForSlot(plain);
    EXPECT_EQ(first.valueForKey("preqs"), platform::Value(0));
    EXPECT_EQ(first.valueForKey("preqs_in_session"), platform::Value(0));
    EXPECT_EQ(first.valueForKey("time_in_session"), platform::Value(0.0));
    EXPECT_EQ(first.valueForKey("seq_num"), platform::Value(1));
    EXPECT_EQ(first.valueForKey("session_id"), platform::Value(application->sessionIdentifier()));
    EXPECT_EQ(first.valueForKey("basets"), first.valueForKey("currts"));

    m_clock.advance(5s);
    auto second = application->nextRequestStatisticsDictionaryForSlot(plain);
    EXPECT_EQ(second.valueForKey("preqs"), platform::Value(1));
    EXPECT_EQ(second.valueForKey("preqs_in_session"), platform::Value(1));
    EXPECT_DOUBLE_EQ(second.valueForKey("time_in_session").doubleValue(), 5.0);
    EXPECT_EQ(application->timeSinceFirstAdRequestInMilliseconds(), 5000);
    EXPECT_EQ(application->nextSequenceNumberAsString(), "1");

    // A mediating slot's own request does not count; a mediated network's request counts only
    // for the process.
    application->nextRequestStatisticsDictionaryForSlot(FixedSlot(false, true));
    EXPECT_EQ(statistic(*application, "preqs"), 0);
    application->nextRequestStatisticsDictionaryForSlot(FixedSlot(true, false));
    EXPECT_EQ(statistic(*application, "preqs"), 1);
    EXPECT_EQ(statistic(*application, "preqs_in_session"), 2);

    // A relaunch within the timeout continues the session.
    m_clock.advance(60s);
    // A new instance starts its process count at 0 but continues the session: 3 earlier counted
    // requests, and 5 s + 60 s = 65 s in session.
    auto relaunched = DVAApplication::create();
    relaunched->willEnterForeground();
    auto afterRelaunch = relaunched->nextRequestStatisticsDictionaryForSlot(plain);
    EXPECT_EQ(afterRelaunch.valueForKey("preqs"), platform::Value(0));
    EXPECT_EQ(afterRelaunch.valueForKey("preqs_in_session"), platform::Value(3));
    EXPECT_DOUBLE_EQ(afterRelaunch.valueForKey("time_in_session").doubleValue(), 65.0);

    // More than the timeout away starts a new session.
    m_clock.advance(301s);
    relaunched->willEnterForeground();
    EXPECT_EQ(relaunched->nextRequestStatisticsDictionaryForSlot(plain).valueForKey("preqs_in_session"),
              platform::Value(0));
}

TEST_F(DVAApplicationTest, SessionRules)
{
    auto application = DVAApplication::create();
    // Until the app resigns active there is no inactivity to measure.
    EXPECT_FALSE(application->shouldBeginNewSession());
    application->willResignActive();
    // The default timeout is 300 s: exactly 300 s away is not enough, and 301 s is.
    m_clock.advance(300s);
    EXPECT_FALSE(application->shouldBeginNewSession());
    m_clock.advance(1s);
    EXPECT_TRUE(application->shouldBeginNewSession());

    // The delivered timeout is stored in seconds and used as such.
    m_settings.userDefaults().setDoubleForKey(60, "dvas:app_activity_tracker:app_session_timeout_ms");
    application->willResignActive();
    m_clock.advance(61s);
    EXPECT_TRUE(application->shouldBeginNewSession());
    // A zero or negative timeout never starts a new session.
    for (double bad : {0.0, -5.0}) {
        m_settings.userDefaults().setDoubleForKey(bad, "dvas:app_activity_tracker:app_session_timeout_ms");
        EXPECT_FALSE(application->shouldBeginNewSession()) << bad;
    }

    // An engagement stored ahead of the boot clock means the device restarted.
    DVASetSettingsObject("last_user_engagement_boot_time_interval", m_clock.secondsSinceBoot() + 100);
    EXPECT_TRUE(application->shouldBeginNewSession());
}

TEST_F(DVAApplicationTest, ParametersNameTheAppTheSystemTheDeviceAndTheSDK)
{
    auto application = DVAApplication::create();
    auto parameters = application->parameters();
    auto& device = DVADevice::sharedInstance();
    const std::pair<const char*, std::string> expected[] = {
        {"appversion", application->version()},  {"bundleid", application->mainBundleIdentifier()},
        {"osversion", device.systemVersion()},   {"rdid", device.rawDeviceIdentifier()},
        {"lat", device.limitAdTrackingString()}, {"sdkversion", kDVASDKVersion},
    };
    // Exactly these six keys, no more.
    EXPECT_EQ(parameters.size(), std::size(expected));
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(parameters.valueForKey(key), platform::Value(value));
    }
    EXPECT_FALSE(parameters.valueForKey("osversion").stringValue().empty());
    EXPECT_EQ(parameters.valueForKey("sdkversion"), platform::Value("zeva-sdk-i-v7.31.0"));
}

TEST_F(DVAApplicationTest, RequestersInFlightCountOnce)
{
    auto application = DVAApplication::create();
    DVARequester requester;
    DVARequester stranger;
    // Beginning twice with the same requester counts it once, and ending a requester that never
    // began changes nothing.
    application->requesterWillBeginRequest(requester);
    application->requesterWillBeginRequest(requester);
    EXPECT_EQ(application->currentAdRequestCount(), 1);
    application->requesterDidEndRequest(stranger);
    EXPECT_EQ(application->currentAdRequestCount(), 1);
    application->requesterDidEndRequest(requester);
    application->requesterDidEndRequest(requester);
    // The count is read after nextViewabilityID is called; IDs go up by one per call, so the
    // second call gives 2.
    application->nextViewabilityID();
    EXPECT_EQ(application->currentAdRequestCount(), 0);
    EXPECT_EQ(application->nextViewabilityID(), 2u);
}

TEST_F(DVAApplicationTest, AFreedRequesterEndsItsRequestAndItsSuccessorCountsAnew)
{
    auto application = DVAApplication::create();
    // Made in the same storage one after the other, as a freed slot's memory is reused by the next.
    std::optional<DVARequester> slot;
    slot.emplace();
    application->requesterWillBeginRequest(*slot);
    EXPECT_EQ(application->currentAdRequestCount(), 1);
    slot.reset();
    application->nextViewabilityID();
    // Freeing the requester is enough; no requesterDidEndRequest is needed.
    EXPECT_EQ(application->currentAdRequestCount(), 0) << "a freed requester leaves nothing in flight";

    slot.emplace();
    application->requesterWillBeginRequest(*slot);
    EXPECT_EQ(application->currentAdRequestCount(), 1);
    DVARequester other;
    application->requesterWillBeginRequest(other);
    EXPECT_EQ(application->currentAdRequestCount(), 2);
    // Freeing the slot removes only its own request, and ending `other` removes the second.
    slot.reset();
    application->requesterDidEndRequest(other);
    application->nextViewabilityID();
    EXPECT_EQ(application->currentAdRequestCount(), 0);
}

TEST_F(DVAApplicationTest, AClickThatLeavesAndAReturnAddOnePair)
{
    auto application = DVAApplication::create();
    // The app must be active when the click leaves it, so the later return can be matched with it.
    application->didBecomeActive();
    auto ad = DVAStatisticDictionary::create();
    ad->setObjectForKeyedSubscript(int64_t{42}, "tclickcurr");
    application->willLeaveApplicationDueToClickOnAd(ad);
    m_clock.advance(2s);
    application->didBecomeActive();
    // The second didBecomeActive must not add a second pair; the extra 10 ms spin gives such a
    // pair time to appear.
    application->didBecomeActive();
    ASSERT_TRUE(platform::spinUntil(
        [&] { return application->statistics().objectForKeyedSubscript("tclick").has_value(); }));
    platform::spinFor(10ms);
    auto pairs = application->statistics().objectForKeyedSubscript("tclick");
    ASSERT_EQ(pairs->asArray()->size(), 1u);
    // Each pair starts with the ad's tclickcurr value, 42 here.
    EXPECT_EQ((*pairs->asArray())[0].asArray()->at(0), platform::Value(42));
}

TEST_F(DVAApplicationTest, AdStatisticsWaitUntilSent)
{
    auto application = DVAApplication::create();
    auto ad = DVAStatisticDictionary::initWithDelegate(
        std::static_pointer_cast<DVAStatisticDictionaryDelegate>(application));
    // The notified change makes the application hold the dictionary as pending.
    ad->incrementNumberForKeyShouldNotifyDelegate("views", true);
    std::set<std::shared_ptr<DVAStatisticDictionary>> pending;
    ASSERT_TRUE(platform::spinUntil([&] {
        pending = application->pendingAdStatistics();
        return !pending.empty();
    }));
    EXPECT_EQ(pending.count(ad), 1u);
    // pendingAdStatistics hands the set out once and then empties it; didNotSendAdStatistics puts
    // it back for a later send.
    EXPECT_TRUE(application->pendingAdStatistics().empty());
    application->didNotSendAdStatistics(pending);
    EXPECT_EQ(application->pendingAdStatistics(), pending);
    ad->didFinishModifying();
}

TEST_F(DVAApplicationTest, ForegroundPingCarriesTheEntryTimeAfterItsDelay)
{
    DVASetSettingsObject("foreground_ping_enabled", true);
    // The delay may be a numeric string; "3" means 3 s, so nothing at 2.9 s and one ping at 3 s.
    DVASetSettingsObject("foreground_ping_delay", "3");
    DVASetSettingsObject("foreground_ping_url",
                         "http://ping.example/fp?ts=@ts@&lat=@lat@&id=@id@&pn=@package_name@&x=@rdid@");
    auto application = DVAApplication::create();
    // The time is taken before willEnterForeground; the ping, sent 3 s later, still carries this
    // entry time.
    const auto enteredAt = static_cast<int64_t>(m_clock.wallTimeSeconds());
    application->willEnterForeground();
    m_clock.advance(2900ms);
    EXPECT_TRUE(m_neighbours->calls().empty());
    m_clock.advance(100ms);
    platform::drainMainLoop();
    // Placeholders: @ts@ is the entry time, @lat@ is 1 with tracking limited, @id@ is wfocus, and
    // @package_name@ is the percent-escaped bundle identifier. @rdid@ is left empty.
    const std::string url =
        "http://ping.example/fp?ts=" + std::to_string(enteredAt) +
        "&lat=1&id=wfocus&pn=" + DVAPercentEscapedString(application->mainBundleIdentifier()) + "&x=";
    // The retry URL adds retry=1 with "&" when the URL has a query, and with "?" when it has none,
    // as below.
    EXPECT_EQ(m_neighbours->calls(),
              (std::vector<std::string>{"ping doruva_fp " + url + " " + url + "&retry=1"}));

    // Only http(s) templates are pinged; a template without placeholders goes unchanged.
    DVASetSettingsObject("foreground_ping_url", "javascript:alert(1)//@ts@");
    application->willEnterForeground();
    m_clock.advance(3s);
    DVASetSettingsObject("foreground_ping_url", "https://ping.example/plain");
    application->willEnterForeground();
    m_clock.advance(3s);
    platform::drainMainLoop();
    ASSERT_EQ(m_neighbours->calls().size(), 2u);
    EXPECT_EQ(m_neighbours->calls()[1],
              "ping doruva_fp https://ping.example/plain https://ping.example/plain?retry=1");
}

TEST_F(DVAApplicationTest, ForegroundPingCarriesTheAdvertisingIdentifierOnlyOverTLS)
{
    // Limited again however the test ends, so no later test sees tracking on.
    struct TrackingEnabled {
        TrackingEnabled() { platform::AdvertisingIdentifier::shared().setAdvertisingTrackingEnabled(true); }
        ~TrackingEnabled() { platform::AdvertisingIdentifier::shared().setAdvertisingTrackingEnabled(false); }
    } trackingEnabled;
    const std::string rdid = DVADevice::sharedInstance().rawDeviceIdentifier();
    // A real identifier is needed so that the substitution can be seen in the URL.
    ASSERT_NE(rdid, platform::AdvertisingIdentifier::zeroIdentifier);
    DVASetSettingsObject("foreground_ping_enabled", true);
    DVASetSettingsObject("foreground_ping_delay", "0");
    auto application = DVAApplication::create();
    struct Case {
        std::string urlTemplate;
        std::string pinged;
    };
    // The https scheme carries the identifier whatever its letter case; a plain http URL gets an
    // empty @rdid@.
    const Case cases[] = {
        {"https://ping.example/fp?x=@rdid@", "https://ping.example/fp?x=" + rdid},
        {"HTTPS://ping.example/fp?x=@rdid@", "HTTPS://ping.example/fp?x=" + rdid},
        {"http://ping.example/fp?x=@rdid@", "http://ping.example/fp?x="},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.urlTemplate);
        size_t before = m_neighbours->calls().size();
        DVASetSettingsObject("foreground_ping_url", testCase.urlTemplate);
        application->willEnterForeground();
        // With a delay of "0", one millisecond and a drained loop are enough for the ping to be
        // sent.
        m_clock.advance(1ms);
        platform::drainMainLoop();
        auto calls = m_neighbours->calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_TRUE(calls.back().starts_with("ping doruva_fp " + testCase.pinged + " ")) << calls.back();
    }
}

TEST_F(DVAApplicationTest, ForegroundPingCarriesTheRequestSignalEscaped)
{
    DVASetSettingsObject("foreground_ping_enabled", true);
    DVASetSettingsObject("foreground_ping_delay", "0");
    DVASetSettingsObject("foreground_ping_url", "https://ping.example/fp?id=@id@&ms=@ms@");
    // The signal's "ms" value fills @ms@, percent-escaped: space, "&" and "=" become %20, %26 and
    // %3D.
    m_neighbours->signal = platform::Dictionary{{"ms", "a b&x=1"}};
    auto application = DVAApplication::create();

    application->willEnterForeground();
    m_clock.advance(1ms);
    platform::drainMainLoop();
    // Without a signal its placeholder is simply removed.
    m_neighbours->signal.reset();
    application->willEnterForeground();
    m_clock.advance(1ms);
    platform::drainMainLoop();

    const std::string withSignal = "https://ping.example/fp?id=wfocus&ms=a%20b%26x%3D1";
    const std::string withoutSignal = "https://ping.example/fp?id=wfocus&ms=";
    EXPECT_EQ(m_neighbours->calls(), (std::vector<std::string>{
                                         "ping doruva_fp " + withSignal + " " + withSignal + "&retry=1",
                                         "ping doruva_fp " + withoutSignal + " " + withoutSignal + "&retry=1",
                                     }));
}

TEST_F(DVAApplicationTest, ServerSettingsRefreshOnceAndNeverOutrankThePublisher)
{
    auto application = DVAApplication::create();
    // Before any refresh there is no script for requesting settings.
    EXPECT_FALSE(application->javaScriptForRequestingServerSideConfiguration());
    application->refreshServerSideConfiguration();
    application->configuration()->setObjectForKeyPriority("unit-7", "last_requested_ad_unit_id", 999);
    application->loadServerSideConfigurationForPublisherApplicationID("app-1");
    auto blocks = m_neighbours->scriptBlocks();
    // Two script blocks are queued, and only the first yields a script; the second yields nothing.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]("1"),
              R"(setTimeout(function(){ZEVA_fetchAppSettings({"app_id":"app-1","is_init":true,"pn":")" +
                  application->mainBundleIdentifier() + R"("});}, 1);)");
    EXPECT_FALSE(blocks[1]("2"));

    // The server's app_id at priority 500 does not replace the publisher's "app-1".
    application->configuration()->addEntriesFromDictionaryPriority(
        {{"app_id", "server"},
         {"app_config_last_refresh_timestamp", platform::Date{m_clock.wallTimeSeconds()}}},
        500);
    EXPECT_EQ(application->configuration()->objectForKeyedSubscript("app_id"), platform::Value("app-1"));

    // Stale after 7200 s when the setting is 0, exactly at the boundary.
    DVASetSettingsObject("dvas:app_settings_stale_time", 0);
    application->loadServerSideConfigurationIfNeeded();
    EXPECT_EQ(m_neighbours->scriptBlocks().size(), 2u);
    m_clock.setWallTime(m_clock.wallTimeSeconds() + 7200);
    application->loadServerSideConfigurationIfNeeded();
    EXPECT_EQ(m_neighbours->scriptBlocks().size(), 3u);
    // Waiting for the archive keeps the write from landing in the next test's settings.
    ASSERT_TRUE(platform::spinUntil(
        [&] { return archivedConfigurationValue("app_config_last_refresh_timestamp").has_value(); }));
}

TEST_F(DVAApplicationTest, ArchivedSettingsComeBackNotYetRefreshed)
{
    {
        auto application = DVAApplication::create();
        application->configuration()->addEntriesFromDictionaryPriority(
            {{"ad_unit_id_settings", "x"}, {"app_config_refreshed_since_app_start", true}}, 500);
        ASSERT_TRUE(platform::spinUntil(
            [&] { return DVASettingsObject("DVAApplicationConfiguration").has_value(); }));
    }
    auto relaunched = DVAApplication::create();
    EXPECT_EQ(relaunched->configuration()->objectForKeyedSubscript("ad_unit_id_settings"),
              platform::Value("x"));
    // Restored settings keep their entries but are marked as not yet refreshed in this run.
    EXPECT_EQ(relaunched->configuration()->objectForKeyedSubscript("app_config_refreshed_since_app_start"),
              platform::Value(false));

    // An archive that cannot be decoded gives an empty configuration.
    DVASetSettingsObject("DVAApplicationConfiguration", platform::Data{1, 2, 3});
    EXPECT_FALSE(DVAApplication::create()->configuration()->objectForKeyedSubscript("ad_unit_id_settings"));
}

// The early activities run once per process, so each launch test runs in a fresh process of its own:
// in this one an earlier test may have run them already, which would hide a start at the wrong time.
// The child tells on standard error when the shared instance started, and exits with 0 when it did.
// It never runs the fixture's destructor, so it removes the folders the launch wrote under `root`.
[[noreturn]] void postLaunchAndReportTheStart(RecordingNeighbours& neighbours,
                                              const std::filesystem::path& root,
                                              const std::function<void()>& afterPost)
{
    // If the start ran during the post, the first line on standard error would already count
    // calls; "0 calls" shows it comes on a later turn of the main loop.
    DVAApplication::registerLaunchObserver();
    platform::NotificationCenter::defaultCenter().post("UIApplicationDidFinishLaunchingNotification");
    std::cerr << "inside launch: " << neighbours.calls().size() << " calls;";
    afterPost();
    bool started =
        platform::spinUntil([] { return DVAApplication::sharedInstance().hasRunEarlyActivities(); });
    std::cerr << " afterwards: " << (neighbours.calls().empty() ? "" : neighbours.calls().front())
              << std::endl;
    // Exits with 0 only if the shared instance both ran its early activities and became active.
    bool active = started && DVAApplication::sharedInstance().active();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // std::_Exit runs no destructors or exit handlers, which is why the folders are removed by
    // hand just above, with errors ignored.
    std::_Exit(active ? 0 : 1);
}

TEST_F(DVAApplicationTest, LaunchStartsTheSharedInstanceOnALaterTurnOfTheMainLoop)
{
    // The threadsafe style runs the statement in a freshly started copy of the test binary, so no
    // earlier test's early activities are already done.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(postLaunchAndReportTheStart(*m_neighbours, m_root, [] {}), testing::ExitedWithCode(0),
                "inside launch: 0 calls; afterwards: makeAdURLStash");
}

// A registered shim is handed the start, runs it when it likes and on whichever thread it likes.
class DeferringShim : public DVAShim {
public:
    // Records which implementation was handed over and keeps the block instead of running it.
    void executeForImplementationBlock(int64_t implementation, std::function<void()> block) override
    {
        implementations.push_back(implementation);
        deferred = std::move(block);
    }

    std::vector<int64_t> implementations;
    std::function<void()> deferred;
};

TEST_F(DVAApplicationTest, LaunchGoesThroughARegisteredShim)
{
    // Checked in the parent; the shim is registered only inside the child.
    EXPECT_EQ(DVARegisteredShim(), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto shim = std::make_shared<DeferringShim>();
            DVARegisterShim(shim);
            postLaunchAndReportTheStart(*m_neighbours, m_root, [&] {
                std::cerr << " handed " << shim->implementations.size() << " start for implementation "
                          << (shim->implementations.empty() ? -1 : shim->implementations[0]) << ";";
                // The deferred start is run on another thread; the expected output shows it still
                // reaches the main loop and runs the activities.
                if (shim->deferred)
                    std::thread([&] { shim->deferred(); }).join();
            });
        },
        testing::ExitedWithCode(0),
        "inside launch: 0 calls; handed 1 start for implementation 0; afterwards: makeAdURLStash");
}

} // namespace
} // namespace ads
