/*
 * Checks DVANativeAd through its test subclass DVATestNativeAd: how it reads the ad JSON, how it
 * loads assets against a set of required ones, how it hands clicks and impressions to the page's
 * script as one JSON argument, how server flags gate the events a publisher reports, how
 * unconfirmed clicks wait, and how slot events and media statistics are passed on. Every ad comes
 * from the fixture's makeAd, which gives it a fresh slot and the one RecordingDelegate. The
 * recording display maker registered in SetUp keeps each page it makes, so a test reads back the
 * calls made on it. The manual clock fixes every timestamp. Work posted to the main loop only runs
 * when a test drains it.
 */
#include "ads/native/DVANativeAd.h"

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/native/DVANativeTestSupport.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/core/DVATouchSignals.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

// Turns each delegate callback into a short string, so a test compares the whole ordered list of
// events at once.
class RecordingDelegate final : public platform::Weakable,
                                public DVANativeAdDelegate,
                                public DVANativeAdUnconfirmedClickDelegate {
public:
    void nativeAdDidRecordImpression(DVANativeAd&) override { events.push_back("impression"); }
    void nativeAdDidRecordClick(DVANativeAd&) override { events.push_back("click"); }
    void nativeAdWillPresentScreen(DVANativeAd&) override { events.push_back("will present"); }
    void nativeAdWillLeaveApplication(DVANativeAd&) override { events.push_back("will leave"); }
    void nativeAdDidReceiveUnconfirmedClickOnAssetID(DVANativeAd&, const std::string& assetID) override
    {
        events.push_back("unconfirmed " + assetID);
    }
    void nativeAdDidCancelUnconfirmedClick(DVANativeAd&) override { events.push_back("cancelled"); }
    std::vector<std::string> events;
};

// An ad JSON as the native support page hands it over: a content ad with its tracking block.
platform::Dictionary contentAdJSON()
{
    // Some values are odd on purpose: the 7 among the third-party click URLs is not a string,
    // impression_reporting is the string "1", and touch_reporting is absent. The first test checks
    // how each of them is read.
    return {
        {"type", "native"},
        {"template_id", 1},
        {"headline", "Learn the four tones"},
        {"tracking_urls_and_actions",
         platform::Dictionary{
             {"impression_tracking_urls", platform::Array{"https://ads.example/imp?i=1"}},
             {"doruva_click_tracking_url", "https://ads.example/click?c=1"},
             {"third_party_click_tracking_urls",
              platform::Array{"https://tracker.example/a", "https://tracker.example/b", 7}},
             {"viewability", platform::Dictionary{{"sample_interval_ms", 200}}},
         }},
        {"debug_signals", "q=abc"},
        {"attribution", platform::Dictionary{{"allow_pub_rendering", true}, {"text", "AdChoices"}}},
        {"allow_pub_event_reporting",
         platform::Dictionary{{"click_reporting", true}, {"impression_reporting", "1"}}},
        {"custom_one_point_five_click_enabled", true},
    };
}

class DVANativeAdTest : public testing::Test {
protected:
    // Lets each ad's slot display be made by the recording maker, so m_adViews collects every
    // page.
    void SetUp() override { DVARegisterSlotDisplayMaker(m_adViews); }

    // required is the set of asset names whose failure fails asset loading. The same delegate
    // object serves as both the event delegate and the unconfirmed-click delegate.
    std::shared_ptr<DVATestNativeAd> makeAd(platform::Dictionary json = contentAdJSON(),
                                            std::set<std::string> required = {},
                                            const DVAAdConfiguration& options = DVAAdConfiguration({}))
    {
        auto ad = std::make_shared<DVATestNativeAd>(json, options, std::move(required));
        ad->setSlot(DVASlot::create());
        ad->setDelegate(&m_delegate);
        ad->setUnconfirmedClickDelegate(&m_delegate);
        return ad;
    }
    // The last display the maker recorded; a test that makes several ads sees only the newest one.
    DVARecordingSlotAdView& page() { return *m_adViews->adViews.back(); }
    // Each script function the page was asked to call, with its arguments as the JSON text the page gets.
    std::vector<std::string> scriptCalls()
    {
        std::vector<std::string> calls;
        for (const auto& call : page().pageCalls) {
            // Any call sent as script text fails the test, because arguments must reach the page
            // as data. Only calls of kind "call" are collected.
            EXPECT_NE(call.kind, "script") << "no script text is made for the page: " << call.name;
            if (call.kind == "call")
                calls.push_back(call.name + " " + platform::toJson(platform::Value(call.arguments)));
        }
        return calls;
    }

    // Each test gets its own registration, settings and clock through these fixture members.
    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_adViewMakerRegistration;
    DVAScopedSettings m_settings;
    platform::ScopedManualClock m_clock;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    RecordingDelegate m_delegate;
};

TEST_F(DVANativeAdTest, TheCommonKeysOfTheAdJSONAndTheAdChoicesCornerOfTheOptionsAreRead)
{
    auto viewOptions = std::make_shared<DVANativeAdViewAdOptions>();
    // Preferred corner 3 must come back from attributionCorner unchanged.
    viewOptions->preferredAdChoicesPosition = 3;
    auto ad = makeAd(contentAdJSON(), {}, DVAAdConfiguration({viewOptions}));

    EXPECT_EQ(ad->doruvaClickTrackingURLString(), "https://ads.example/click?c=1");
    EXPECT_EQ(ad->thirdPartyClickTrackingURLs(),
              (std::set<std::string>{"https://tracker.example/a", "https://tracker.example/b"}));
    EXPECT_EQ(ad->viewabilityConfigurations(), (platform::Dictionary{{"sample_interval_ms", 200}}));
    EXPECT_EQ(ad->debugSignalInformation(), "q=abc");
    EXPECT_TRUE(ad->publisherRenderAdChoicesAllowed());
    EXPECT_TRUE(ad->publisherClickReportingAllowed());
    // The content JSON has no touch_reporting key, so touch reporting stays off.
    EXPECT_FALSE(ad->publisherTouchReportingAllowed());
    // The string "1" still counts as allowed.
    EXPECT_TRUE(ad->publisherImpressionReportingAllowed());
    EXPECT_TRUE(ad->customOnePointFiveClickWhitelisted());
    EXPECT_EQ(ad->attributionCorner(), 3);
    EXPECT_EQ(ad->adNetworkClassName(), "DVAMAdapterDoruvaZuZidAds");

    // A tracking block that is not a dictionary yields none of its keys, and with no attribution
    // options the corner falls back to 0.
    auto bare = makeAd({{"headline", "x"}, {"tracking_urls_and_actions", "not a dictionary"}});
    EXPECT_FALSE(bare->doruvaClickTrackingURLString());
    EXPECT_TRUE(bare->thirdPartyClickTrackingURLs().empty());
    EXPECT_FALSE(bare->viewabilityConfigurations());
    EXPECT_FALSE(bare->customOnePointFiveClickWhitelisted());
    EXPECT_EQ(bare->attributionCorner(), 0);
}

TEST_F(DVANativeAdTest, AssetLoadingCompletesOnceByTheRequiredAssetsRule)
{
    // Each step is "request", "finish" or "fail" with an asset name, or "handler" (one more completion
    // handler); the expected outcome lists what each handler got, in the order they were called.
    struct Case {
        const char* name;
        // These steps run before the first drain, so their requests join the load that has already
        // begun. Each later step is followed by its own drain.
        std::vector<std::pair<const char*, const char*>> requestedInTheSameTurn;
        std::vector<std::pair<const char*, const char*>> later;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing requested completes at once", {}, {}, {"ok"}},
        {"every asset finished",
         {{"request", "icon"}, {"request", "image"}},
         {{"finish", "icon"}, {"finish", "image"}},
         {"ok"}},
        {"an optional failure still completes",
         {{"request", "icon"}, {"request", "image"}},
         {{"fail", "image"}, {"finish", "icon"}},
         {"ok"}},
        {"a required failure fails once, whatever follows",
         {{"request", "headline"}, {"request", "image"}},
         {{"fail", "headline"}, {"finish", "image"}, {"fail", "image"}},
         {"error 11"}},
        {"a handler added after a required failure gets the same error",
         {{"request", "headline"}},
         {{"fail", "headline"}, {"handler", ""}},
         {"error 11", "error 11"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Only "headline" is required; "icon" and "image" may fail without failing the load.
        auto ad = makeAd(contentAdJSON(), {"headline"});
        std::vector<std::string> outcomes;
        auto handler = [&outcomes](std::optional<platform::Error> error) {
            outcomes.push_back(error ? "error " + std::to_string(error->code()) : "ok");
        };
        auto run = [&](const std::pair<const char*, const char*>& step) {
            std::string_view kind = step.first;
            if (kind == "request")
                ad->addAssetWithNameToRequestedAssets(step.second);
            else if (kind == "finish")
                ad->finishedLoadingAssetWithName(step.second);
            else if (kind == "fail")
                ad->failedToLoadAssetWithName(step.second);
            else
                ad->loadAssetsWithCompletionHandler(handler);
        };
        // shouldLoadAssets is true only before the first load, and false from then on (checked at
        // 270).
        ASSERT_TRUE(ad->shouldLoadAssets());
        ad->loadAssetsWithCompletionHandler(handler);
        for (const auto& step : testCase.requestedInTheSameTurn)
            run(step);
        platform::drainMainLoop();
        EXPECT_FALSE(ad->shouldLoadAssets()) << "asset loading starts once";
        for (const auto& step : testCase.later) {
            run(step);
            platform::drainMainLoop();
        }
        EXPECT_EQ(outcomes, testCase.expected);
        // Once the load has failed, one more handler gets the same error together with its
        // description.
        if (!outcomes.empty() && outcomes.front() != "ok") {
            ad->loadAssetsWithCompletionHandler([&](std::optional<platform::Error> error) {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->localizedDescription(), "Failed to load a required asset.");
                outcomes.push_back("checked");
            });
            platform::drainMainLoop();
            EXPECT_EQ(outcomes.back(), "checked");
        }
    }
}

TEST_F(DVANativeAdTest, AClickReachesTheNativeScriptAsOneJSONArgument)
{
    // The headline carries quotes, U+2028 and a closing script tag, to show they travel escaped
    // inside JSON data and are never spliced into script text.
    auto ad = makeAd({{"headline", "Say \"ni hao\"\u2028</script>"}});
    ad->performClickOnViewAssetNameEnvironment(
        nullptr, "1001", {{"click_signal", platform::Dictionary{{"asset_id", "1001"}}}});

    // Worked out by hand: keys in byte order and the manual clock's wall time 1,700,000,000 s in
    // milliseconds. The ad's text travels as data, quotes, line separator and all.
    ASSERT_EQ(scriptCalls().size(), 1u);
    // Keys come out in byte order. The timestamp is the clock's 1,700,000,000 s times 1000.
    // template_id 1 is sent as the string "1". Eligibility is false because this JSON lacks
    // custom_one_point_five_click_enabled and the publisher has not opted in.
    EXPECT_EQ(scriptCalls()[0],
              "doruva.zeva.nativeAds.handleClickDmsg [{\"ad\":{\"headline\":\"Say \\\"ni "
              "hao\\\"\\u2028</script>\"},"
              "\"click\":{\"asset\":\"1001\",\"custom_one_point_five_click_eligible\":false,"
              "\"sdk_version\":\"7.31.0\",\"template\":\"1\",\"timestamp\":1700000000000},"
              "\"click_signal\":{\"asset_id\":\"1001\"}}]");

    // With no asset name there is nothing to click, so the page gets no call.
    ad->performClickOnViewAssetNameEnvironment(nullptr, std::nullopt, {});
    EXPECT_EQ(scriptCalls().size(), 1u) << "a click without an asset name sends nothing";
}

TEST_F(DVANativeAdTest, TheImpressionAndTheDownloadedImpressionAreEachSentOnce)
{
    auto ad = makeAd({{"headline", "x"},
                      {"allow_pub_event_reporting", platform::Dictionary{{"impression_reporting", true}}}});
    // Only the first recording sends a ping. The later ones, including recordImpressionWithData,
    // which still returns true, add nothing to the page calls.
    ad->recordImpressionWithEnvironment({{"ad_view_signal", platform::Dictionary{}}});
    ad->recordImpressionWithEnvironment({});
    EXPECT_TRUE(ad->recordImpressionWithData(platform::Dictionary{{"signal", 1}}));
    ad->pingDownloadedImpressionURLs();
    ad->pingDownloadedImpressionURLs();

    EXPECT_EQ(scriptCalls(),
              (std::vector<std::string>{
                  "doruva.zeva.nativeAds.handleImpressionPing [{\"ad\":{\"allow_pub_event_reporting\":"
                  "{\"impression_reporting\":true},\"headline\":\"x\"},\"ad_view_signal\":{}}]",
                  "doruva.zeva.nativeAds.handleDownloadedImpressionPing [{\"ad\":{\"allow_pub_event_"
                  "reporting\":{\"impression_reporting\":true},\"headline\":\"x\"}}]",
              }));
}

TEST_F(DVANativeAdTest, PublisherReportsNeedTheirServerFlagAndData)
{
    // Captures the SDK's log lines, so the messages below can be checked in order.
    DVARecordedLog log;
    auto notAllowed = makeAd({{"headline", "x"}});
    // Without the server flags each report only logs the "not enabled" message, and nothing
    // reaches the page.
    notAllowed->performClickWithData(platform::Dictionary{});
    EXPECT_FALSE(notAllowed->recordImpressionWithData(platform::Dictionary{}));
    notAllowed->reportTouchEventWithData(platform::Dictionary{});
    EXPECT_TRUE(page().pageCalls.empty());

    auto allowed =
        makeAd({{"headline", "x"},
                {"allow_pub_event_reporting", platform::Dictionary{{"click_reporting", true},
                                                                   {"touch_reporting", true},
                                                                   {"impression_reporting", true}}}});
    // With the flags on but no data, each report logs its "cannot be nil" message instead.
    allowed->performClickWithData(std::nullopt);
    EXPECT_FALSE(allowed->recordImpressionWithData(std::nullopt));
    allowed->reportTouchEventWithData(std::nullopt);
    EXPECT_TRUE(page().pageCalls.empty());

    const std::string notEnabled =
        "<Doruva> This feature has not been enabled for your account and is a no-op. "
        "If you are interested in using this feature, reach out to your account manager.";
    EXPECT_EQ(log.take(), (std::vector<std::string>{notEnabled, notEnabled, notEnabled,
                                                    "<Doruva> clickData cannot be nil.",
                                                    "<Doruva> impressionData cannot be nil.",
                                                    "<Doruva> touchData cannot be nil."}));

    DVAResetTouchSignalForTesting();
    allowed->reportTouchEventWithData(platform::Dictionary{{"x", 10.6}, {"y", "20.4"}});
    // A touch without duration_ms is not recorded.
    EXPECT_FALSE(DVALastTouchSignal()) << "a touch without its duration is dropped";
    allowed->reportTouchEventWithData(
        platform::Dictionary{{"x", 10.6}, {"y", "20.4"}, {"duration_ms", 99.5}});
    // Each value is rounded: x 10.6 becomes 11, the string y "20.4" becomes 20, and the duration
    // 99.5 becomes 100.
    EXPECT_EQ(DVALastTouchSignal(), (DVATouchSignal{11, 20, 100}));

    // The asset comes from click_signal's asset_id, and the data itself is sent under
    // provided_signals.
    allowed->performClickWithData(
        platform::Dictionary{{"click_signal", platform::Dictionary{{"asset_id", "1003"}}}});
    ASSERT_EQ(scriptCalls().size(), 1u);
    EXPECT_NE(scriptCalls()[0].find("\"asset\":\"1003\""), std::string::npos);
    EXPECT_NE(scriptCalls()[0].find("\"provided_signals\":{\"click_signal\""), std::string::npos);
}

TEST_F(DVANativeAdTest, AnUnconfirmedClickWaitsUntilConfirmedOrCancelledByAnotherClick)
{
    auto ad = makeAd();
    // The server flag in contentAdJSON and the publisher's opt-in are both needed for eligibility.
    ad->setPublisherOptsInCustomOnePointFiveClick(true);
    EXPECT_TRUE(ad->isCustomOnePointFiveClickEligible());

    // Without an id, nothing waits and the delegate hears nothing; the events checked at 396 list
    // only the c-7 and c-8 clicks.
    ad->slotDidReceiveUnconfirmedClickWithClickInfo(*ad->slot(),
                                                    {{"asset_id", "1001"}, {"timestamp", 1700000000.0}});
    EXPECT_FALSE(ad->clickNeedsConfirming()) << "click info without an id starts nothing";

    ad->slotDidReceiveUnconfirmedClickWithClickInfo(
        *ad->slot(), {{"asset_id", "1001"}, {"id", "c-7"}, {"timestamp", 1699999998.5}});
    EXPECT_TRUE(ad->clickNeedsConfirming());
    EXPECT_EQ(ad->unconfirmedClickIdentifier(), "c-7");
    ad->confirmClick();
    EXPECT_FALSE(ad->clickNeedsConfirming());
    auto confirmations = page().callsNamed("sendMessageToNativeJs");
    ASSERT_EQ(confirmations.size(), 1u);
    // time_interval is confirmation time minus click time, in ms: 1,700,000,000 - 1,699,999,998.5
    // = 1.5 s, so 1500.
    EXPECT_EQ(confirmations[0].parameters,
              (platform::Dictionary{
                  {"messageType", "onePointFiveClick"}, {"id", "c-7"}, {"time_interval", 1500.0}}));
    // The first confirmation cleared the waiting click, so this second one sends nothing.
    ad->confirmClick();
    EXPECT_EQ(page().callsNamed("sendMessageToNativeJs").size(), 1u) << "nothing waits any more";

    platform::View otherAssetView;
    ad->slotDidReceiveUnconfirmedClickWithClickInfo(*ad->slot(), {{"asset_id", "1002"}, {"id", "c-8"}});
    // A click on another asset view while a click waits cancels that waiting click. The delegate
    // hears "cancelled", and the new click still goes to the page as an eligible click.
    ad->performClickOnViewAssetNameEnvironment(&otherAssetView, "1004", {});
    EXPECT_FALSE(ad->clickNeedsConfirming());
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"unconfirmed 1001", "unconfirmed 1002", "cancelled"}));
    ASSERT_EQ(scriptCalls().size(), 1u) << "the cancelling click is sent as a click";
    EXPECT_NE(scriptCalls()[0].find("\"custom_one_point_five_click_eligible\":true"), std::string::npos);

    // Turning the setting off makes the ad ineligible even though the server and the publisher
    // both allow it.
    m_settings.set(DVANativeAd::kOnePointFiveClickSetting, false);
    EXPECT_FALSE(ad->isCustomOnePointFiveClickEligible()) << "the setting overrides server and publisher";
}

// The confirmation made inside the callback must stick, so the ad must not mark the click as
// waiting again after the delegate returns.
TEST_F(DVANativeAdTest, TheDelegateMayConfirmAClickAsItHearsOfIt)
{
    // The publisher's confirming tap may be handled while the ad is telling it of the click.
    class ConfirmingDelegate final : public platform::Weakable, public DVANativeAdUnconfirmedClickDelegate {
    public:
        void nativeAdDidReceiveUnconfirmedClickOnAssetID(DVANativeAd& ad, const std::string&) override
        {
            ad.confirmClick();
        }
        void nativeAdDidCancelUnconfirmedClick(DVANativeAd&) override {}
    } confirming;
    auto ad = makeAd();
    ad->setPublisherOptsInCustomOnePointFiveClick(true);
    ad->setUnconfirmedClickDelegate(&confirming);

    ad->slotDidReceiveUnconfirmedClickWithClickInfo(*ad->slot(), {{"asset_id", "1001"}, {"id", "c-9"}});
    auto confirmations = page().callsNamed("sendMessageToNativeJs");
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].parameters.valueForKey("id"), platform::Value("c-9"));
    EXPECT_FALSE(ad->clickNeedsConfirming());
}

TEST_F(DVANativeAdTest, TheSlotsEventsReachTheDelegateWithTheAd)
{
    auto ad = makeAd();
    ad->slot()->adWillPresentScreen();
    ad->slot()->adWillLeaveApplication();
    // Slot events arrive with the slot, and the delegate gets them with the ad, in the order they
    // came.
    ad->slotDidRecordImpression(*ad->slot());
    ad->slotDidRecordClick(*ad->slot());
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"will present", "will leave", "impression", "click"}));
}

TEST_F(DVANativeAdTest, TheMediaStatisticsRecordIsFiledWhenTheAdGoes)
{
    auto& statistics = DVAApplication::sharedInstance().nativeAdStatistics();
    // The statistics store is shared by the whole application, so it is emptied before and after
    // this test.
    statistics.removeAllObjects();
    {
        // An ad with no ad unit files nothing, either in its own record or in the shared store.
        auto withoutAdUnit = makeAd();
        withoutAdUnit->reportIsMediaContentRendered(true);
        EXPECT_TRUE(withoutAdUnit->statistics().isEmpty());
    }
    EXPECT_FALSE(DVANativeAdStatisticsForAdUnit("ca-app-pub-test/native", "1"));

    // At most two records are kept. The three native filings and then the other unit's filing
    // leave only the last native record (uses_media_view true, so 1) beside the other unit's.
    m_settings.set(DVANativeAd::kStatisticsMaxCountSetting, 2);
    for (bool usesMediaView : {true, false, true}) {
        auto ad = makeAd();
        ad->setAdUnitID("ca-app-pub-test/native");
        ad->reportIsMediaContentRendered(usesMediaView);
    }
    auto other = makeAd();
    other->setAdUnitID("ca-app-pub-test/other");
    other->reportIsMediaContentRendered(false);
    other.reset();

    auto records = DVANativeAdStatisticsForAdUnit("ca-app-pub-test/native", "1");
    ASSERT_TRUE(records) << "the other ad unit's record pushed one of these out of the two kept";
    ASSERT_EQ(records->size(), 1u);
    const platform::Dictionary& record = *(*records)[0].asDictionary();
    EXPECT_EQ(record.valueForKey("uses_media_view"), platform::Value(1));
    EXPECT_EQ(record.valueForKey("template_id"), platform::Value("1"));
    EXPECT_EQ(record.valueForKey("timestamp_ms"), platform::Value(1000.0 * 1000));
    statistics.removeAllObjects();
}

} // namespace
