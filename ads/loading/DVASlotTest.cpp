/*
 * Drives slots through SlotFixture from the outside. Each test loads, answers the recorded
 * requester or fetcher by hand, and checks the slot's state, the failure codes its owner heard,
 * what the fetcher was handed and the parameters a request carries. Table tests build a fresh
 * fixture per case, so no slot state carries from one case to the next. Several tests change
 * process-wide objects (application, location service, injected settings, crash reporter, logger)
 * and set them back afterwards. The logging test runs in a child process because its check depends
 * on what the process has already logged.
 */
#include "ads/loading/DVASlot.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALocationService.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "ads/telemetry/DVAPingTestSupport.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/LocationManager.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace ads {
namespace {

// Gives each TEST_F its own slot, owner, builder and fetcher through the SlotFixture members used
// below.
class DVASlotTest : public testing::Test, public SlotFixture {};

// Each case drives a new slot and checks where it ends: its state, the codes the owner heard, and
// how many ad URLs reached the fetcher.
TEST(DVASlotStatesTest, LoadRoadMovesThroughItsStates)
{
    struct Case {
        const char* name;
        std::function<void(SlotFixture&)> drive;
        DVASlotState state;
        std::vector<int64_t> failureCodes;
        // Compared with the number of URLs the fetcher was handed, so a load that failed before
        // fetching expects 0.
        std::size_t fetches;
    };
    const Case cases[] = {
        {"new slot", [](SlotFixture&) {}, DVASlotState::Idle, {}, 0},
        {"ad URL requested", [](SlotFixture& test) { test.load(); }, DVASlotState::AdURLRequested, {}, 0},
        {"ad URL answered",
         [](SlotFixture& test) {
             test.load();
             // Answering with an http(s) URL hands the load to the fetcher: one fetch, and the
             // state is FetchingAd.
             test.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad?id=1"}});
         },
         DVASlotState::FetchingAd,
         {},
         1},
        {"page answered errors",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().loadAdURLWithParameters({{"errors", platform::Array{"bad"}}});
         },
         DVASlotState::Failed,
         {kDVAErrorInvalidRequest},
         0},
        {"ad URL not http(s)",
         [](SlotFixture& test) {
             test.load();
             // A URL whose scheme is neither http nor https is refused as an invalid response and
             // never fetched.
             test.lastRequester().loadAdURLWithParameters({{"url", "file:///etc/passwd"}});
         },
         DVASlotState::Failed,
         {kDVAErrorReceivedInvalidResponse},
         0},
        {"invalid script request",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().invalidJavaScriptRequest();
         },
         DVASlotState::Failed,
         {kDVAErrorInvalidRequest},
         0},
        {"core script failed",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().failedJavaScriptFile();
         },
         DVASlotState::SDKCoreFailed,
         {kDVAErrorNetworkError},
         0},
        {"no core controller registered",
         [](SlotFixture& test) {
             // With no builder registered, the slot fails in the same state and with the same code
             // as when the core script fails.
             DVARegisterSDKCoreAdURLBuilder(nullptr);
             test.load();
         },
         DVASlotState::SDKCoreFailed,
         {kDVAErrorNetworkError},
         0},
        {"fetch failed",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
             // The fetcher holds its delegates weakly; lock() reaches the slot's delegate while
             // the slot is alive.
             test.m_fetcher->delegates.back().lock()->adFetcherDidFailToFetchAdWithErrorResponseCode(
                 test.m_fetcher->ads.back(), DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), 204);
         },
         DVASlotState::Failed,
         {kDVAErrorNoFill},
         1},
        {"load cancelled",
         [](SlotFixture& test) {
             test.load();
             // Cancelling returns the slot to Idle, and the owner hears no failure.
             test.m_slot->cancelLoad();
         },
         DVASlotState::Idle,
         {},
         0},
        {"invalidated",
         [](SlotFixture& test) {
             test.load();
             test.m_slot->invalidate();
         },
         DVASlotState::Invalidated,
         {},
         0},
        {"failure after invalidation stays invalidated",
         [](SlotFixture& test) {
             test.load();
             test.m_slot->invalidate();
             // A failure arriving after invalidation still reaches the owner, but the state stays
             // Invalidated.
             test.lastRequester().invalidJavaScriptRequest();
         },
         DVASlotState::Invalidated,
         {kDVAErrorInvalidRequest},
         0},
        {"no future actions",
         [](SlotFixture& test) {
             // Once future actions are cancelled, a load starts nothing and the slot reads
             // Invalidated.
             test.m_slot->cancelPendingAndFutureActions();
             test.load();
         },
         DVASlotState::Invalidated,
         {},
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh fixture per case, so each drive starts from a new slot.
        SlotFixture fixture;
        test.drive(fixture);
        EXPECT_EQ(fixture.m_slot->state(), test.state);
        EXPECT_EQ(fixture.failureCodes(), test.failureCodes);
        EXPECT_EQ(fixture.m_fetcher->urls.size(), test.fetches);
    }
}

// Brings a slot to `from`, sets the owner's answers, and loads once more. A load starts from a
// resting state, or in flight only when the owner preempts. Invalidated slots never start, and an
// owner's refusal or a backgrounded app is reported as a failure.
TEST(DVASlotStatesTest, LoadGateAsksTheOwnerAndTheApplication)
{
    struct Case {
        const char* name;
        DVASlotState from;
        bool preempts;
        bool allowsLoad;
        bool background;
        bool starts;
        std::vector<int64_t> failureCodes;
    };
    const Case cases[] = {
        {"idle", DVASlotState::Idle, false, true, false, true, {}},
        {"after a failure", DVASlotState::Failed, false, true, false, true, {}},
        {"after the core failed", DVASlotState::SDKCoreFailed, false, true, false, true, {}},
        {"in flight, owner keeps it", DVASlotState::AdURLRequested, false, true, false, false, {}},
        {"in flight, owner preempts", DVASlotState::AdURLRequested, true, true, false, true, {}},
        {"fetching, owner preempts", DVASlotState::FetchingAd, true, true, false, true, {}},
        {"owner refuses", DVASlotState::Idle, false, false, false, false, {kDVAErrorInvalidRequest}},
        {"app in background", DVASlotState::Idle, false, true, true, false, {kDVAErrorInternalError}},
        {"invalidated", DVASlotState::Invalidated, true, true, false, false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture;
        // Reaches each starting state the same way the drives above do.
        switch (test.from) {
        case DVASlotState::AdURLRequested:
            fixture.load();
            break;
        case DVASlotState::FetchingAd:
            fixture.load();
            fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
            break;
        case DVASlotState::Failed:
            fixture.load();
            fixture.lastRequester().invalidJavaScriptRequest();
            break;
        case DVASlotState::SDKCoreFailed:
            fixture.load();
            fixture.lastRequester().failedJavaScriptFile();
            break;
        case DVASlotState::Invalidated:
            fixture.m_slot->invalidate();
            break;
        default:
            break;
        }
        // Guards the setup, so a change in how states are reached fails here and not as a puzzling
        // outcome below.
        ASSERT_EQ(fixture.m_slot->state(), test.from);
        // Failures from reaching Failed or SDKCoreFailed are cleared, so only the second load's
        // failures are compared.
        fixture.m_owner.failures.clear();
        fixture.m_owner.preempts = test.preempts;
        fixture.m_owner.allowsLoad = test.allowsLoad;
        if (test.background) {
            // Puts the shared application in the background; the load below must then fail with an
            // internal error.
            DVAApplication::sharedInstance().appDidFinishLaunching();
            DVAApplication::sharedInstance().didEnterBackground();
        }
        auto requestsBefore = fixture.m_builder->requesters.size();

        fixture.load();

        // A new requester is the sign that a load started.
        EXPECT_EQ(fixture.m_builder->requesters.size() > requestsBefore, test.starts);
        // A load that does not start leaves the state where it was.
        EXPECT_EQ(fixture.m_slot->state(), test.starts ? DVASlotState::AdURLRequested : test.from);
        EXPECT_EQ(fixture.failureCodes(), test.failureCodes);
    }
}

// When the owner gives its own refusal, that exact error is reported, not the invalid-request code
// the table sees without one.
TEST_F(DVASlotTest, OwnersOwnRefusalIsReportedAsGiven)
{
    m_owner.allowsLoad = false;
    m_owner.refusal = platform::Error("com.example.owner", 42, "Not now.");
    load();
    ASSERT_EQ(m_owner.failures.size(), 1u);
    EXPECT_EQ(m_owner.failures[0], *m_owner.refusal);
}

// A request's extras may carry the ad itself: the slot renders it without asking the SDK core for an
// ad URL, as a mediation adapter or a debug tool asks. Anything else takes the usual road.
TEST(DVASlotExtrasTest, AnAdInTheExtrasIsRenderedWithoutAnAdURL)
{
    auto given = std::make_shared<DVAAd>();
    given->setAdHTML("<p>given</p>");
    struct Case {
        const char* name;
        platform::Dictionary extras;
        SlotKind kind;
        // What the fetcher was handed: the ad's HTML or URL, its orientations, its label, its
        // headers; nothing when the SDK core was asked for an ad URL instead.
        std::optional<std::string> fetched;
        uint32_t orientations;
        std::optional<bool> testLabel;
        std::optional<platform::Dictionary> headers;
    };
    // Three cases hand an ad or a debug URL to the fetcher; the last two fall back on asking for
    // an ad URL, because the URL is plain text or `_ad` is a bare string.
    const Case cases[] = {
        {"the ad object, once, with its headers",
         {{"_ad", DVAAdValue(given)}, {"_adHeaders", platform::Dictionary{{"x", "1"}}}, {"_useOnce", "Y"}},
         SlotKind::Interstitial,
         "<p>given</p>",
         kDVAOrientationMaskAny,
         std::nullopt,
         platform::Dictionary{{"x", "1"}}},
        {"an ad dictionary in landscape with the test label",
         {{"_ad",
           platform::Dictionary{{"ad_html", "<p>dictionary</p>"}, {"ad_base_url", "https://ads.example/"}}},
          {"_orientation", "l"},
          {"_testmode", "1"}},
         SlotKind::Banner,
         "<p>dictionary</p>",
         kDVAOrientationMaskLandscape,
         true,
         std::nullopt},
        {"the debug page in portrait",
         {{"_requestUrl", DVAURLValue(platform::URL::parse("https://ads.example/debug").value())},
          {"_orientation", "p"}},
         SlotKind::Interstitial,
         "https://ads.example/debug",
         kDVAOrientationMaskPortrait,
         std::nullopt,
         std::nullopt},
        {"an address as text is no debug page",
         {{"_requestUrl", "https://ads.example/debug"}},
         SlotKind::Interstitial,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt},
        {"an ad that is neither",
         {{"_ad", "<p>text</p>"}},
         SlotKind::Interstitial,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(test.kind);
        DVARequest request;
        auto extras = std::make_shared<DVAExtras>();
        extras->setAdditionalParameters(test.extras);
        request.registerAdNetworkExtras(extras);
        fixture.m_slot->loadRequest(request);
        // The fallback cases ask the builder once and hand nothing to the fetcher.
        if (!test.fetched) {
            EXPECT_EQ(fixture.m_builder->requesters.size(), 1u);
            EXPECT_TRUE(fixture.m_fetcher->ads.empty());
            continue;
        }
        EXPECT_TRUE(fixture.m_builder->requesters.empty());
        ASSERT_EQ(fixture.m_fetcher->ads.size(), 1u);
        const DVAAd& ad = *fixture.m_fetcher->ads[0];
        // An ad with HTML is compared by its HTML, and others by their URL.
        EXPECT_EQ(ad.adHTML() ? *ad.adHTML() : ad.adURL()->absoluteString(), *test.fetched);
        EXPECT_EQ(ad.supportedOrientations(), test.orientations);
        EXPECT_EQ(ad.renderTestAdLabel(), test.testLabel);
        // The headers passed with the first fetch: nullopt when the extras carried none.
        EXPECT_EQ(fixture.m_fetcher->headers[0], test.headers);
        EXPECT_EQ(fixture.m_slot->state(), DVASlotState::FetchingAd);
    }
}

// The request another library builds to hand a slot an ad it already has.
TEST(DVASlotExtrasTest, ARequestToRenderAnAdCarriesItOnce)
{
    auto given = std::make_shared<DVAAd>();
    given->setAdHTML("<p>given</p>");
    SlotFixture fixture(SlotKind::Banner);
    // The built request is not cacheable, and loading it sends its ad and headers to the fetcher
    // without asking the builder.
    auto request = DVARequest::requestToRenderAdWithHeaders(given, {{"x-zeva-ad-size", "320x50"}});
    EXPECT_FALSE(request.cacheable());
    fixture.m_slot->loadRequest(request);
    ASSERT_EQ(fixture.m_fetcher->ads.size(), 1u);
    EXPECT_EQ(fixture.m_fetcher->ads[0], given);
    EXPECT_EQ(fixture.m_fetcher->headers[0], (platform::Dictionary{{"x-zeva-ad-size", "320x50"}}));
    EXPECT_TRUE(fixture.m_builder->requesters.empty());
    // After the load, the loading request no longer holds the extras.
    EXPECT_FALSE(fixture.m_slot->loadingRequest()->adNetworkExtrasFor(DVAExtras::kClassName))
        << "the extras were for one load";
}

// With preemption on, a second load during a fetch cancels that fetch once and asks for a second
// ad URL. The owner hears about both loads, and the preempted load is not reported as a failure.
TEST_F(DVASlotTest, PreemptingALoadCancelsItsFetchAndStartsANewRequest)
{
    m_owner.preempts = true;
    load();
    lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
    load();
    EXPECT_EQ(m_fetcher->cancels, 1);
    EXPECT_EQ(m_builder->requesters.size(), 2u);
    EXPECT_EQ(m_owner.willLoad, 2);
    EXPECT_TRUE(m_owner.failures.empty());
}

TEST_F(DVASlotTest, LoadAskedOffTheMainThreadRunsOnIt)
{
    // A load asked for on another thread only schedules itself; nothing is requested until the
    // main loop runs, which spinUntil lets happen.
    std::thread([slot = m_slot] { slot->loadNextRequestWithAutoRefresh(true); }).join();
    EXPECT_TRUE(m_builder->requesters.empty());
    ASSERT_TRUE(platform::spinUntil([&] { return !m_builder->requesters.empty(); }));
    // The auto-refresh flag passed on the other thread is still set once the load runs.
    EXPECT_TRUE(m_slot->hasAutoRefreshed());
    EXPECT_EQ(m_slot->state(), DVASlotState::AdURLRequested);
}

// A preempting second load on the same slot still counts once in the application's current request
// count. After the failure the count returns to its old value, which the test waits for with
// spinUntil.
TEST_F(DVASlotTest, RequesterBookkeepingIsOneEntryPerSlot)
{
    auto& application = DVAApplication::sharedInstance();
    m_owner.preempts = true;
    auto before = application.currentAdRequestCount();
    load();
    load();
    EXPECT_EQ(application.currentAdRequestCount(), before + 1);
    lastRequester().invalidJavaScriptRequest();
    ASSERT_TRUE(platform::spinUntil([&] { return application.currentAdRequestCount() == before; }));
}

// A bare slot sends the interstitial format and the request's own keys and nothing sized or
// configured. The filled slot then adds one key per setting made below.
TEST_F(DVASlotTest, RequestParametersOfAnEmptyAndAFullSlot)
{
    DVAScopedSettings defaults;
    auto bare = m_slot->requestParametersForRequest(DVARequest());
    // None of these keys may appear for a slot with no ad unit, owner data or settings.
    for (const char* key : {"correlation_id", "slotname", "sz", "sz_array", "ad_frame", "smart_w",
                            "request_id", "d_imp_hdr", "content_info", "view_hierarchy", "eid",
                            "_forcePrefetch", "extra_caps", "cre", "gmp_app_id", "fbs_aeid", "omid_v"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(bare.get(key));
    }
    EXPECT_EQ(bare.valueForKey("format"), platform::Value("interstitial_mb"));
    EXPECT_EQ(bare.valueForKey("force_https"), platform::Value("1"));
    EXPECT_EQ(bare.valueForKey("sai"), platform::Value("0"));
    EXPECT_EQ(bare.valueForKey("js"), platform::Value(DVARequest::sdkVersion())) << "the request's own keys";

    auto correlator = std::make_shared<DVACorrelator>();
    m_owner.hierarchy = platform::Dictionary{{"depth", 3}};
    m_slot->setCorrelator(correlator);
    m_slot->setAdUnitID("/6499/example/banner");
    m_slot->setManualImpressionsEnabled(true);
    // A banner type with accepted sizes sends sz and sz_array instead of "format".
    m_slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeSmartBannerPortrait), false);
    // The negative width shows the frame is standardized: it arrives as x -310, width 320.
    m_owner.adFrame = platform::Rect{10, 20, -320, 50};
    // The invalid entry is dropped; the fluid 300x250 appears as "300x250" in sz and as "fluid" in
    // sz_array.
    m_owner.sizes = {kDVAAdSizeBanner, kDVAAdSizeInvalid, DVAMakeFluidAdSizeWithCGSize({300, 250})};
    // With use_https off, the request carries no force_https.
    DVASetSettingsObject("use_https", false);
    DVASetSettingsObject("dvas:sai:enabled", true);
    DVASetSettingsObject("prefetch_enabled", "YES");
    DVASetSettingsObject("experiment_id_string", "e7");
    DVASetSettingsObject("content_url_fingerprint", "fp1");
    load();
    m_slot->setRequestID("12");
    ZARRequest request;
    request.setPublisherProvidedID("p");
    auto full = m_slot->requestParametersForRequest(request);
    struct Case {
        const char* key;
        platform::Value value;
    };
    const Case cases[] = {
        {"correlation_id", correlator->correlationID()},
        {"slotname", "/6499/example/banner"},
        {"sz", "320x50|300x250"},
        {"sz_array", platform::Array{"320x50", "fluid"}},
        {"ad_frame", platform::Dictionary{{"x", -310.0}, {"y", 20.0}, {"width", 320.0}, {"height", 50.0}}},
        {"smart_w", "full"},
        {"smart_h", "auto"},
        {"request_id", "12"},
        {"d_imp_hdr", "1"},
        {"content_info", platform::Dictionary{{"fingerprint", "fp1"}, {"v", 1}}},
        {"view_hierarchy", platform::Dictionary{{"depth", 3}}},
        {"eid", "e7"},
        {"_forcePrefetch", "1"},
        {"sai", "1"},
        {"ppid", "p"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        EXPECT_EQ(full.valueForKey(test.key), test.value);
    }
    EXPECT_FALSE(full.get("force_https"));
    EXPECT_FALSE(full.get("format"));
    EXPECT_TRUE(full.valueForKey("quality_signals").asDictionary()->get("app"));
    // By the time of this check the owner has been asked to cache its hierarchy exactly once.
    EXPECT_EQ(m_owner.hierarchyCaches, 1);
}

TEST_F(DVASlotTest, RequestsCarryWhereTheAdSitsAndWhereTheDeviceIs)
{
    // ad_pos is sent only once the ad view reports a position.
    EXPECT_FALSE(m_slot->requestParametersForRequest(DVARequest()).get("ad_pos"))
        << "an ad view in no window";
    const platform::Dictionary position{{"x", 0}, {"y", 617}, {"width", 320}, {"height", 50}, {"visible", 1}};
    adView().position = position;
    EXPECT_EQ(m_slot->requestParametersForRequest(DVARequest()).valueForKey("ad_pos"),
              platform::Value(position));

    // A fixed location and authorization let the location service produce a location, which the
    // test waits for with spinUntil.
    platform::LocationManager::setFixedLocation(platform::LocationFix{52.5201, 13.4049, 25, 0});
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::AuthorizedWhenInUse);
    auto& locations = DVALocationService::sharedInstance();
    locations.setFeatureEnabled(true);
    locations.setPublisherAuthorized(true);
    locations.updateLocation();
    ASSERT_TRUE(platform::spinUntil([&] { return locations.location().has_value(); }));
    auto location = *locations.location();
    // The place a request carries; its "time" is when the request was built.
    auto place = [](std::optional<platform::Dictionary> uule) {
        if (uule) {
            EXPECT_TRUE(uule->remove("time"));
        }
        return uule;
    };
    auto sentPlace = [&] {
        auto parameters = m_slot->requestParametersForRequest(DVARequest());
        const auto* uule = parameters.get("uule");
        return place(uule && uule->isDictionary() ? std::optional(*uule->asDictionary()) : std::nullopt);
    };
    EXPECT_EQ(sentPlace(), place(location.dictionaryRepresentation()));
    // A developer's injected settings may ask for the coarse place only.
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"use_pseudonym", true}});
    ASSERT_TRUE(location.coarseLocation());
    // Coarse and precise places must differ, or the check below would prove nothing.
    EXPECT_NE(*location.coarseLocation(), location);
    EXPECT_EQ(sentPlace(), place(location.coarseLocation()->dictionaryRepresentation()));
    // The injected setting and the location state are set back for the tests that follow.
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"use_pseudonym", false}});
    locations.setPublisherAuthorized(false);
    // Without the publisher's authorization, no uule is sent.
    EXPECT_FALSE(sentPlace());
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
    platform::LocationManager::setFixedLocation(std::nullopt);
}

TEST_F(DVASlotTest, RequestsCarryTheAnalyticsIdentifiersAndTheCrashReportingSwitch)
{
    DVAScopedSettings defaults;
    {
        DVARecordingAnalyticsLibrary library;
        // Reporting is off only while the parameters are built, so "cre" reads "0" and later code
        // sees it on again.
        DVACrashReporter::setReportingEnabled(false);
        auto parameters = m_slot->requestParametersForRequest(DVARequest());
        DVACrashReporter::setReportingEnabled(true);
        EXPECT_EQ(parameters.valueForKey("cre"), platform::Value("0"));
        // These identifiers are the recording library's own values, read into the request.
        EXPECT_EQ(parameters.valueForKey("gmp_app_id"), platform::Value("1:app"));
        EXPECT_EQ(parameters.valueForKey("fbs_aeid"), platform::Value("aeid-1"));
        // The request is an analytics event of its own.
        ASSERT_EQ(library.record().events.size(), 1u);
        EXPECT_EQ(library.record().events[0].name, "_aq");
        EXPECT_EQ(library.record().events[0].parameters, (platform::Dictionary{{"_aeid", "aeid-1"}}));
    }
}

// With only invalid sizes the size list is empty, so a fluid banner falls back on the fixed format
// and fluid height, and frame and bounds are still sent.
TEST_F(DVASlotTest, OnlyInvalidSizesStillSendFrames)
{
    m_slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeFluid), false);
    m_owner.sizes = {kDVAAdSizeInvalid};
    auto parameters = m_slot->requestParametersForRequest(DVARequest());
    EXPECT_FALSE(parameters.get("sz"));
    EXPECT_FALSE(parameters.get("sz_array"));
    EXPECT_EQ(parameters.valueForKey("format"), platform::Value("320x50_mb"));
    EXPECT_EQ(parameters.valueForKey("fluid"), platform::Value("height"));
    EXPECT_TRUE(parameters.get("ad_frame"));
    EXPECT_TRUE(parameters.get("ad_bounds"));
}

TEST_F(DVASlotTest, MediationExtrasMarkTheSlotAsMediated)
{
    EXPECT_FALSE(m_slot->isBeingMediated());
    DVARequest request;
    auto extras = std::make_shared<DVAExtras>();
    // The "gw" extra alone is enough to mark the load as mediated.
    extras->setAdditionalParameters({{"gw", "1"}});
    request.registerAdNetworkExtras(extras);
    m_slot->loadRequest(request);
    EXPECT_TRUE(m_slot->isBeingMediated());
}

TEST_F(DVASlotTest, TheTestAdInstructionsAreLoggedOncePerProcess)
{
    // A fresh process, so no load before this test has logged them already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The instructions are logged at most once in a process, so the check runs in a child process
    // that prints its count to stderr for the matcher. The threadsafe style runs the child freshly
    // from the start of the binary.
    EXPECT_EXIT(
        {
            std::mutex mutex;
            std::vector<std::string> lines;
            DVALogger::sharedInstance().setLineWriter([&](const std::string& line) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            });
            load();
            lastRequester().loadAdURLWithParameters({{"errors", platform::Array{"bad"}}});
            load();
            auto other = DVASlot::create();
            other->loadRequest(DVARequest());
            DVALogger::sharedInstance().waitForLogging();
            std::lock_guard lock(mutex);
            auto instructions = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                // Counts only prefixed lines that carry the instruction text. Three loads on two
                // slots, one of them failed, must log the instructions once.
                return line.starts_with("<Doruva> ") &&
                       line.find("To get test ads on this device") != std::string::npos;
            });
            std::fprintf(stderr, "instruction lines: %zd\n", static_cast<std::ptrdiff_t>(instructions));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "instruction lines: 1\n");
}

TEST_F(DVASlotTest, DescriptionNamesTheAdUnit)
{
    m_slot->setAdUnitID("/6499/example/banner");
    // rfind at position 0 checks that the description starts with the prefix.
    EXPECT_EQ(m_slot->description().rfind("<DVASlot: 0x", 0), 0u);
    EXPECT_TRUE(m_slot->description().ends_with(">\nad unit ID:/6499/example/banner"));
}

// The slot makes its ad view when it is created and hands ownership out once; after that it sees
// the view only while the owner's tree keeps it.
TEST_F(DVASlotTest, TheOwnersTreeTakesTheAdViewAndTheSlotKeepsItOnlyWeakly)
{
    auto* made = m_display->adViews.back();
    ASSERT_EQ(m_slot->adView(), made);
    EXPECT_EQ(made->delegates, std::vector<std::string>{"banner"});
    {
        platform::View owner;
        owner.addSubview(m_slot->takeAdViewForPlacement());
        // A second take yields nothing.
        EXPECT_FALSE(m_slot->takeAdViewForPlacement());
        EXPECT_EQ(m_slot->adView(), made);
    }
    // The owner view is destroyed at the end of the scope and takes the ad view with it.
    EXPECT_FALSE(m_slot->adView());

    // With its view gone, an ad has nowhere to render.
    load();
    lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
    auto ad = m_fetcher->ads.back();
    ad->setResponseType(DVAAdResponseType::HTML);
    ad->setAdHTML("<p>ad</p>");
    m_fetcher->delegates.back().lock()->adFetcherDidFetchAd(ad);
    // A fetched ad with no ad view to render in fails with an internal error.
    EXPECT_EQ(failureCodes(), std::vector<int64_t>{kDVAErrorInternalError});
}

TEST_F(DVASlotTest, InvalidatingTakesTheAdViewOutOfItsOwnersTree)
{
    platform::View owner;
    auto& adView = owner.addSubview(m_slot->takeAdViewForPlacement());
    EXPECT_EQ(owner.subviewCount(), 1u);
    auto* made = m_display->adViews.back();
    EXPECT_EQ(&adView, made);
    m_slot->invalidate();
    // Invalidating removes the ad view from the owner's tree and the slot forgets it.
    EXPECT_EQ(owner.subviewCount(), 0u);
    EXPECT_FALSE(m_slot->adView());
    EXPECT_EQ(m_slot->state(), DVASlotState::Invalidated);
}

TEST(DVASlotWithoutAdViewTest, ASlotMadeWithoutAdViewHasNone)
{
    DVAScopedRegistrations registrations;
    auto maker = std::make_shared<DVARecordingSlotDisplayMaker>();
    DVARegisterSlotDisplayMaker(maker);
    // The registered display maker is asked for no view at all.
    auto slot = DVASlot::initWithoutAdView();
    EXPECT_FALSE(slot->adView());
    EXPECT_TRUE(maker->adViews.empty());
}

// A slot's load timings go to the configured report server once the load has ended, with the ad's
// query id and, after a failure, the error's text.
TEST(DVASlotCSITest, ALoadSendsItsTimingsOnceItEnds)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(DVAAd&)> fill;
        std::set<std::string> listed;
        std::optional<int64_t> failureCode;
        bool mediation;
    };
    // Each listed item carries the milliseconds the manual clock moved: .40 for the first advance,
    // .25 for the second, and .65 for their sum. A failed load lists only the first.
    const Case cases[] = {
        {"a valid ad", nullptr, {"arf_ios.40", "awr_ios.25", "ttc_ios.65"}, std::nullopt, false},
        {"no fill", [](DVAAd& ad) { ad.setAdHTML(" "); }, {"arf_ios.40"}, kDVAErrorNoFill, false},
        {"mediation without a waterfall",
         [](DVAAd& ad) { ad.setResponseType(DVAAdResponseType::Mediation); },
         {"arf_ios.40"},
         kDVAErrorMediationDataError,
         true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A manual clock makes the timings exact.
        platform::ScopedManualClock clock;
        DVAPingTestEnvironment environment;
        environment.server().addFixture("/csi", adserver::Fixture{.status = 204});
        // A probability of 1 makes every load report.
        DVASetSettingsObject("csi_reporting_probability", 1);
        DVASetSettingsObject("csi_reporting_url", environment.url("/csi"));
        std::string failureText;
        {
            SlotFixture fixture(SlotKind::Banner);
            fixture.load();
            clock.advance(40ms);
            fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad?id=1"}});
            auto ad = fixture.m_fetcher->ads.back();
            ad->setResponseType(DVAAdResponseType::HTML);
            ad->setAdHTML("<p>ad</p>");
            ad->setDWSQueryID("query-7");
            if (test.fill)
                test.fill(*ad);
            fixture.m_fetcher->delegates.back().lock()->adFetcherDidFetchAd(ad);
            // An end reads the clock on the recorder's queue: let it run before time moves on.
            fixture.m_slot->adLoadActionTimeRecorder()->completedVariables();
            clock.advance(25ms);
            if (!test.failureCode)
                fixture.finishRendering();
            EXPECT_EQ(fixture.failureCodes(),
                      test.failureCode ? std::vector<int64_t>{*test.failureCode} : std::vector<int64_t>{});
            if (!fixture.m_owner.failures.empty())
                failureText = fixture.m_owner.failures[0].localizedDescription();
            // Exactly one report reaches the server while the slot is still alive.
            ASSERT_TRUE(platform::spinUntil([&] { return environment.requestCount("/csi") == 1; }));
        }
        // The slot's end reports what is left, and nothing is left.
        platform::drainMainLoop();
        auto requests = environment.server().requestsForPath("/csi");
        ASSERT_EQ(requests.size(), 1u);
        // Parsed back through a URL, so the query values are decoded as the server received them.
        auto sent = platform::URL::parse(environment.url("/csi?") + requests[0].query.value_or(""));
        ASSERT_FALSE(sent.isError());
        auto query = DVADictionaryFromURLQuery(sent.value(), false);
        EXPECT_EQ(query.valueForKey("action"), platform::Value("load_ad_ios"));
        EXPECT_EQ(query.valueForKey("sdkVersion"), platform::Value(DVARequest::sdkVersion()));
        EXPECT_EQ(query.valueForKey("gqi"), platform::Value("query-7"));
        std::set<std::string> listed;
        std::stringstream it(query.valueForKey("it").stringValue());
        // "it" is a comma-separated list, and a set ignores its order.
        for (std::string item; std::getline(it, item, ',');)
            listed.insert(item);
        EXPECT_EQ(listed, test.listed);
        // is_mediation is present only in the mediation case.
        EXPECT_EQ(query.get("is_mediation") != nullptr, test.mediation);
        // The error's text as the owner heard it.
        EXPECT_EQ(query.valueForKey("rqe").stringValue(), failureText);
    }
}

} // namespace
} // namespace ads
