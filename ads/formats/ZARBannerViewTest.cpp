/*
 * Tests the ad-manager banner's answers to its slot. The slot's questions are asked through the
 * banner's own owner object, as during a load, and a recording publisher collects app events, size
 * changes and custom-rendered ads. The cases cover app events and resizes, preemption by
 * correlator, refusing and delivering custom-rendered ads, manual impressions, and the flags
 * requests carry once sizes are listed or a banner is resized.
 */
#include "ads/formats/ZARBannerView.h"

#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The publisher's side: it hears app events, size changes and custom-rendered ads.
class RecordingBannerPublisher final : public platform::Weakable,
                                       public DVAAppEventDelegate,
                                       public DVAAdSizeDelegate,
                                       public ZARCustomRenderedBannerViewDelegate {
public:
    void adViewDidReceiveAppEventWithInfo(ZARBannerView&, const std::string& name,
                                          const std::optional<std::string>& info) override
    {
        // An event without info is recorded with a placeholder, so it can be told apart from one
        // whose info is an empty string.
        events.push_back(name + "=" + info.value_or("(none)"));
    }
    void adViewWillChangeAdSizeTo(DVABannerView&, const DVAAdSize& size) override
    {
        // Only the width is recorded, which is enough to tell the two sizes apart.
        events.push_back("size " + std::to_string(static_cast<int>(size.size.width)));
    }
    void bannerViewDidReceiveCustomRenderedAd(ZARBannerView&,
                                              std::shared_ptr<ZARCustomRenderedAd> ad) override
    {
        customAds.push_back(std::move(ad));
    }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<ZARCustomRenderedAd>> customAds;
};

class ZARBannerViewTest : public testing::Test {
protected:
    ZARBannerViewTest()
    {
        // Set in the constructor, so every test starts with the publisher hearing app events and
        // size changes.
        m_banner.setAppEventDelegate(&m_publisher);
        m_banner.setAdSizeDelegate(&m_publisher);
    }

    // The slot asks through the banner's own owner object, as it does while loading.
    DVASlotOwner& asked() { return *m_banner.slot().owner(); }

    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    RecordingBannerPublisher m_publisher;
    ZARBannerView m_banner{kDVAAdSizeBanner};
};

// What the plain banner leaves unanswered, the ad-manager banner answers through the same delegate.
TEST_F(ZARBannerViewTest, AppEventsAndSizeChangesReachThePublisherThroughTheSlotsQuestions)
{
    auto& slot = m_banner.slot();
    ASSERT_TRUE(asked().respondsToSlotDidReceiveAppEventWithInfo());
    asked().slotDidReceiveAppEventWithInfo(slot, "color", "red");
    asked().slotDidReceiveAppEventWithInfo(slot, "ping", std::nullopt);
    // A resize to the size the banner already has produces no event; only the 300-wide one does,
    // which gives the third expected entry.
    asked().slotWillResizeToAdSize(slot, kDVAAdSizeBanner);
    asked().slotWillResizeToAdSize(slot, DVAAdSize{{300, 250}, 0});
    EXPECT_EQ(m_publisher.events, (std::vector<std::string>{"color=red", "ping=(none)", "size 300"}));

    m_banner.setValidAdSizes({kDVAAdSizeBanner, DVAAdSize{{300, 250}, 0}});
    // The slot's owner reports what setValidAdSizes stored.
    EXPECT_EQ(asked().validAdSizes().size(), 2u);

    // A plain banner declines app events and offers no sizes; this is the difference the
    // ad-manager banner adds.
    DVABannerView plain(kDVAAdSizeBanner);
    EXPECT_FALSE(plain.slot().owner()->respondsToSlotDidReceiveAppEventWithInfo());
    EXPECT_TRUE(plain.slot().owner()->validAdSizes().empty());
}

TEST_F(ZARBannerViewTest, ALoadReplacesTheOneInFlightOnlyWhenTheCorrelationIDChanged)
{
    auto& slot = m_banner.slot();
    auto correlator = std::make_shared<DVACorrelator>();
    // This load runs before any correlator is set, so the tracker has nothing to compare against.
    asked().slotWillLoadAdWithRequest(slot, DVARequest());
    m_banner.setCorrelator(correlator);
    EXPECT_FALSE(asked().slotShouldPreemptInProgressRequest(slot)) << "no correlator at the last load";
    asked().slotWillLoadAdWithRequest(slot, DVARequest());
    // This load, made with the correlator set, records its id, and that id has not changed since.
    EXPECT_FALSE(asked().slotShouldPreemptInProgressRequest(slot)) << "the same id";
    m_banner.setCorrelator(std::make_shared<DVACorrelator>());
    // Replacing the correlator changes the id the tracker saw at the last load.
    EXPECT_TRUE(asked().slotShouldPreemptInProgressRequest(slot)) << "another correlator";
    EXPECT_NE(m_banner.correlator(), correlator);
}

// Without a delegate that draws them, custom-rendered ads are refused with a code-12 error; with one,
// the publisher gets the ad and its rendering makes the slot's ad valid.
TEST_F(ZARBannerViewTest, CustomRenderedAdsGoToThePublisherWhoDrawsThem)
{
    auto& slot = m_banner.slot();
    auto ad = std::make_shared<DVAAd>();
    ad->setAdHTML("<p>custom</p>");
    // The base URL has a path and a query; the publisher is expected to receive only the root of
    // its origin.
    ad->setAdBaseURL(platform::URL::parse("https://ads.example/creative/1?x=1").releaseValue());
    // No custom-rendered delegate is set yet, so the ad is refused.
    auto refused = asked().slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().code(), kDVAErrorInvalidArgument);
    EXPECT_EQ(
        refused.error().localizedDescription(),
        "Ignoring delegate callback. Delegate does not conform to ZARCustomRenderedBannerViewDelegate.\n"
        "Banner view: " +
            m_banner.description() + "\nDelegate: (null)");

    m_banner.setCustomRenderedBannerViewDelegate(&m_publisher);
    EXPECT_FALSE(asked().slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad).isError());
    ASSERT_EQ(m_publisher.customAds.size(), 1u);
    EXPECT_EQ(m_publisher.customAds[0]->adBaseURL()->absoluteString(), "https://ads.example/");
    platform::View rendered;
    // The publisher's report of rendering goes through the ad back to this banner's slot.
    m_publisher.customAds[0]->finishedRenderingAdView(rendered);
    EXPECT_EQ(slot.state(), DVASlotState::ValidAd);
}

// Manual impressions live on the slot; a resize takes the size without a reload and, like sizes the
// publisher lists, is said in every later request.
TEST_F(ZARBannerViewTest, ManualImpressionsLiveOnTheSlotAndSizesAreNotedInRequests)
{
    m_banner.setEnableManualImpressions(true);
    EXPECT_TRUE(m_banner.slot().manualImpressionsEnabled());
    // An empty list still sets the flag saying that sizes were given.
    m_banner.setValidAdSizesWithSizes({});
    EXPECT_TRUE(m_banner.validAdSizes().empty());
    m_banner.resize(DVAAdSize{{300, 250}, 0});
    EXPECT_TRUE(DVAAdSizesAreEqual(m_banner.adSize(), DVAAdSize{{300, 250}, 0}));
    // A request built afterwards carries both flags, which shows they are kept for every later
    // request.
    auto parameters = DVARequest().parameters();
    EXPECT_EQ(parameters.valueForKey("dcs"), platform::Value("1"));
    EXPECT_EQ(parameters.valueForKey("dcr"), platform::Value("1"));
}

} // namespace
} // namespace ads
