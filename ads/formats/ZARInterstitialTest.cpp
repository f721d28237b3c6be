/*
 * Tests the ad-manager interstitial from end to end: setting up a correlator and its request
 * parameter, preemption decided by correlation ids, app events, and the whole life of a
 * custom-rendered ad. Most cases load a request and drain the main loop so a slot exists, then
 * drive the slot or the interstitial's owner methods directly and check what the recording
 * publisher heard. The custom-rendered cases also check the slot's state, the log line
 * presentFromRootViewController() writes instead of presenting, and how the ad's base URL is
 * reduced.
 */
#include "ads/formats/ZARInterstitial.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The publisher's side: it hears clicks, app events and custom-rendered ads.
class RecordingInterstitialPublisher final : public platform::Weakable,
                                             public DVAInterstitialDelegate,
                                             public DVAAppEventDelegate,
                                             public ZARCustomRenderedInterstitialDelegate {
public:
    // Counts clicks reported through the ordinary interstitial delegate, which is where the
    // custom-rendered ad's recordClick is expected to arrive.
    void interstitialDidReceiveAdClick(DVAInterstitial&) override { ++clicks; }
    void interstitialDidReceiveAppEventWithInfo(ZARInterstitial&, const std::string& name,
                                                const std::optional<std::string>& info) override
    {
        // Missing info is recorded with a placeholder.
        appEvents.push_back(name + "=" + info.value_or("(none)"));
    }
    void interstitialDidReceiveCustomRenderedAd(ZARInterstitial&,
                                                std::shared_ptr<ZARCustomRenderedAd> ad) override
    {
        customAds.push_back(std::move(ad));
    }

    int clicks{0};
    std::vector<std::string> appEvents;
    std::vector<std::shared_ptr<ZARCustomRenderedAd>> customAds;
};

class ZARInterstitialTest : public testing::Test {
protected:
    ZARInterstitialTest()
    {
        m_interstitial.setDelegate(&m_publisher);
        m_interstitial.setAppEventDelegate(&m_publisher);
        m_interstitial.setCustomRenderedInterstitialDelegate(&m_publisher);
    }

    DVASlot& loadedSlot()
    {
        // The load finishes on the main loop, so draining it leaves a slot to return.
        m_interstitial.loadRequest(DVARequest());
        platform::drainMainLoop();
        return *m_interstitial.slot();
    }

    // What the slot does with a custom-rendering response once the interstitial's controller is its
    // placement: the ad becomes current, and the publisher is asked to draw it.
    bool deliverCustomRenderedAd(const std::optional<platform::URL>& baseURL,
                                 std::optional<platform::Error>& error)
    {
        auto& slot = loadedSlot();
        auto ad = std::make_shared<DVAAd>();
        ad->setResponseType(DVAAdResponseType::CustomRendering);
        ad->setAdHTML("<p>custom</p>");
        ad->setAdBaseURL(baseURL);
        // The ad is made the slot's current one before the publisher is asked to draw it, as the
        // slot does with such a response.
        slot.finishedLoadingAdResponse(ad);
        auto rendered = m_interstitial.slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
        // The error is moved out for the caller; the returned boolean says whether delivery
        // succeeded.
        if (rendered.isError())
            error = rendered.releaseError();
        return !rendered.isError();
    }

    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    // Captures public log lines, so the refusal to present can be checked.
    DVARecordedLog m_log;
    RecordingInterstitialPublisher m_publisher;
    ZARInterstitial m_interstitial{"tpc-zar-interstitial-test"};
};

TEST_F(ZARInterstitialTest, ACorrelatorMakesTheSlotAndTravelsWithEveryRequest)
{
    // A null correlator must not create a slot.
    m_interstitial.setCorrelator(nullptr);
    EXPECT_FALSE(m_interstitial.slot()) << "a null correlator is ignored";
    EXPECT_FALSE(m_interstitial.correlator());

    auto correlator = std::make_shared<DVACorrelator>();
    m_interstitial.setCorrelator(correlator);
    ASSERT_TRUE(m_interstitial.slot());
    EXPECT_EQ(m_interstitial.correlator(), correlator);
    auto parameters = m_interstitial.slot()->requestParametersForRequest(DVARequest());
    // The slot sends the correlator's id as a 64-bit integer under this key.
    EXPECT_EQ(parameters.valueForKey("correlation_id"),
              platform::Value(static_cast<int64_t>(correlator->correlationID())));

    // The slot made for the correlator is the one the load goes through.
    auto* slot = m_interstitial.slot().get();
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    // The load reuses the slot made for the correlator, so the correlator stays in effect.
    EXPECT_EQ(m_interstitial.slot().get(), slot);
}

TEST_F(ZARInterstitialTest, ALoadReplacesTheOneInFlightOnlyWhenTheCorrelationIDChangedSinceIt)
{
    // Before says whether a correlator was set when the load ran; After says what changed
    // afterwards.
    enum class Before { NoCorrelator, Correlator };
    enum class After { Nothing, ResetID, NewCorrelator };
    struct Case {
        const char* name;
        Before before;
        After after;
        bool preempts;
    };
    // Preemption needs both a correlator at load time and an id that changed since; the last case
    // sets a correlator only after the load, so there is nothing to compare and it does not
    // preempt.
    const Case cases[] = {
        {"no correlator at all", Before::NoCorrelator, After::Nothing, false},
        {"the same id", Before::Correlator, After::Nothing, false},
        {"a new id drawn", Before::Correlator, After::ResetID, true},
        {"another correlator", Before::Correlator, After::NewCorrelator, true},
        {"a correlator only after the load", Before::NoCorrelator, After::NewCorrelator, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZARInterstitial interstitial("unit");
        auto correlator = std::make_shared<DVACorrelator>();
        if (testCase.before == Before::Correlator)
            interstitial.setCorrelator(correlator);
        interstitial.loadRequest(DVARequest());
        platform::drainMainLoop();
        if (testCase.after == After::ResetID) {
            // reset() draws a new id on the same correlator object; the loop is drained before the
            // question is asked.
            correlator->reset();
            platform::drainMainLoop();
        }
        if (testCase.after == After::NewCorrelator)
            interstitial.setCorrelator(std::make_shared<DVACorrelator>());
        // Asked through the interstitial's own owner method, with the slot the load made.
        EXPECT_EQ(interstitial.slotShouldPreemptInProgressRequest(*interstitial.slot()), testCase.preempts);
    }
}

TEST_F(ZARInterstitialTest, TheAdsAppEventsReachTheAppEventDelegate)
{
    auto& slot = loadedSlot();
    slot.slotDidReceiveAppEventWithInfo("color", std::string("red"));
    slot.slotDidReceiveAppEventWithInfo("ping", std::nullopt);
    EXPECT_EQ(m_publisher.appEvents, (std::vector<std::string>{"color=red", "ping=(none)"}));

    m_interstitial.setAppEventDelegate(nullptr);
    // With the app-event delegate cleared, the event is dropped and the count stays at two.
    slot.slotDidReceiveAppEventWithInfo("unheard", std::nullopt);
    EXPECT_EQ(m_publisher.appEvents.size(), 2u);
}

TEST_F(ZARInterstitialTest, ACustomRenderedAdIsDrawnByThePublisherWhoReportsItsRenderingImpressionAndClicks)
{
    std::optional<platform::Error> error;
    // The base URL has a path, a query and a fragment; delivery must succeed because the fixture's
    // publisher draws custom-rendered ads.
    ASSERT_TRUE(deliverCustomRenderedAd(
        platform::URL::parse("https://ads.test/creatives/a.html?x=1#f").value(), error));
    EXPECT_FALSE(error);
    ASSERT_EQ(m_publisher.customAds.size(), 1u);
    auto& ad = *m_publisher.customAds[0];
    EXPECT_EQ(ad.adHTML(), "<p>custom</p>");
    auto& slot = *m_interstitial.slot();
    // Delivered but not yet drawn, the slot waits in its rendering state.
    EXPECT_EQ(slot.state(), DVASlotState::RenderingAd);
    EXPECT_TRUE(m_interstitial.customAdRenderingEnabled());

    // Nothing counts before the publisher has the ad on screen.
    ad.recordClick();
    ad.recordImpression();
    // Neither the early click nor the early impression reached the publisher or the slot.
    EXPECT_EQ(m_publisher.clicks, 0);
    EXPECT_FALSE(slot.impressionsAndClicks().viewHasMadeImpression());

    platform::View shown;
    // Rendering moves the slot to a valid ad, after which impressions and clicks count.
    ad.finishedRenderingAdView(shown);
    EXPECT_EQ(slot.state(), DVASlotState::ValidAd);
    ad.recordImpression();
    EXPECT_TRUE(slot.impressionsAndClicks().viewHasMadeImpression());
    ad.recordClick();
    EXPECT_EQ(m_publisher.clicks, 1);

    // The SDK never shows an ad the publisher draws.
    m_log.take();
    platform::ViewController root;
    m_interstitial.presentFromRootViewController(root);
    // take() returns and clears the captured lines; the only line is the prefixed present message,
    // so presentation was refused.
    EXPECT_EQ(m_log.take(), std::vector<std::string>{std::string("<Doruva> ") +
                                                     ZARInterstitial::kCustomRenderingPresentMessage});
    // The superclass's presentation never ran: the interstitial is unused and the root presents
    // nothing.
    EXPECT_FALSE(m_interstitial.hasBeenUsed());
    EXPECT_FALSE(root.presentedViewController());
}

TEST_F(ZARInterstitialTest, TheCustomRenderedAdsBaseURLIsTheRootOfTheAdsOrigin)
{
    struct Case {
        std::optional<std::string> base;
        std::optional<std::string> root;
    };
    const Case cases[] = {
        {"https://ads.test/creatives/a.html?x=1#f", "https://ads.test/"},
        {"http://user@ads.test:8080/deep/path/", "http://user@ads.test:8080/"},
        {"https://ads.test", "https://ads.test/"},
        {std::nullopt, std::nullopt},
    };
    // Each case gets a fresh interstitial and publisher, so exactly one custom ad is delivered.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.base.value_or("(none)"));
        ZARInterstitial interstitial("unit");
        RecordingInterstitialPublisher publisher;
        interstitial.setCustomRenderedInterstitialDelegate(&publisher);
        interstitial.loadRequest(DVARequest());
        platform::drainMainLoop();
        auto ad = std::make_shared<DVAAd>();
        if (testCase.base)
            ad->setAdBaseURL(platform::URL::parse(*testCase.base).value());
        // A bare ad goes straight to the owner method; the base URL check needs no response type
        // or HTML.
        ASSERT_FALSE(interstitial.slotNotifyPublisherToRenderCustomRenderingAdError(*interstitial.slot(), ad)
                         .isError());
        ASSERT_EQ(publisher.customAds.size(), 1u);
        const auto& root = publisher.customAds[0]->adBaseURL();
        // The root keeps the scheme, user, host and port and drops the path, query and fragment; a
        // base with no path gains a trailing slash, and an absent base stays absent.
        EXPECT_EQ(root ? std::optional<std::string>(root->absoluteString()) : std::nullopt, testCase.root);
    }
}

TEST_F(ZARInterstitialTest, WithoutAPublisherToDrawItACustomRenderedAdIsRefusedWithTheReason)
{
    // Clearing the fixture's custom-rendered delegate leaves no publisher able to draw the ad.
    m_interstitial.setCustomRenderedInterstitialDelegate(nullptr);
    std::optional<platform::Error> error;
    EXPECT_FALSE(deliverCustomRenderedAd(std::nullopt, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kDVAErrorInvalidArgument);
    // The message names the protocol, labels the object "Interstitial", and shows its description
    // and a null delegate.
    EXPECT_EQ(error->localizedDescription(), "Ignoring delegate callback. Delegate does not conform to "
                                             "ZARCustomRenderedInterstitialDelegate.\nInterstitial: " +
                                                 m_interstitial.description() + "\nDelegate: (null)");
    // The description begins with the class name followed by a hex pointer.
    EXPECT_EQ(m_interstitial.description().rfind("<ZARInterstitial: 0x", 0), 0u);
    // The refused ad never reaches the publisher.
    EXPECT_TRUE(m_publisher.customAds.empty());
}

} // namespace
} // namespace ads
