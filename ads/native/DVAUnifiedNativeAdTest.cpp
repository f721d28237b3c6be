/*
 * Tests the unified native ad over content, app-install and test native ads. It covers the assets
 * it copies, the AdChoices view it passes through, the events it relays with itself as sender, and
 * the 1.5-click settings it hands to the internal ad. It also checks how the unified ad view binds
 * the internal ad. The fixture registers a recording slot display maker so that taps can be read
 * back. Its delegate checks each callback's sender against the ad wrapped last.
 */
#include "ads/native/DVAUnifiedNativeAd.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/native/DVAUnifiedNativeAdView.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeClickConfirmingViewMonitor.h"
#include "ads/native/DVANativeContentAd.h"
#include "ads/native/DVANativeTestSupport.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

// Records each callback by name, or as "wrong sender" when the ad passed in is not the expected
// one.
class RecordingUnifiedDelegate final : public platform::Weakable,
                                       public DVAUnifiedNativeAdDelegate,
                                       public DVAUnifiedNativeAdUnconfirmedClickDelegate {
public:
    explicit RecordingUnifiedDelegate(const DVAUnifiedNativeAd*& expectedSender)
        : m_expectedSender(expectedSender)
    {
    }
    void nativeAdDidRecordImpression(DVAUnifiedNativeAd& ad) override { record(ad, "impression"); }
    void nativeAdDidRecordClick(DVAUnifiedNativeAd& ad) override { record(ad, "click"); }
    void nativeAdWillPresentScreen(DVAUnifiedNativeAd& ad) override { record(ad, "will present"); }
    void nativeAdWillDismissScreen(DVAUnifiedNativeAd& ad) override { record(ad, "will dismiss"); }
    void nativeAdDidDismissScreen(DVAUnifiedNativeAd& ad) override { record(ad, "did dismiss"); }
    void nativeAdWillLeaveApplication(DVAUnifiedNativeAd& ad) override { record(ad, "will leave"); }
    void nativeAdDidReceiveUnconfirmedClickOnAssetID(DVAUnifiedNativeAd& ad,
                                                     const std::string& assetID) override
    {
        record(ad, "unconfirmed " + assetID);
    }
    void nativeAdDidCancelUnconfirmedClick(DVAUnifiedNativeAd& ad) override { record(ad, "cancelled"); }

    std::vector<std::string> events;

private:
    void record(DVAUnifiedNativeAd& ad, std::string event)
    {
        events.push_back(&ad == m_expectedSender ? std::move(event) : "wrong sender");
    }
    // A reference to the fixture's m_sender, so each wrap() call changes the sender expected by
    // later callbacks.
    const DVAUnifiedNativeAd*& m_expectedSender;
};

// A delegate that implements nothing.
class SilentDelegate final : public platform::Weakable, public DVAUnifiedNativeAdDelegate {};

class DVAUnifiedNativeAdTest : public testing::Test {
protected:
    // Registers the recording maker so that the ad views made for the slots here can be inspected.
    void SetUp() override { DVARegisterSlotDisplayMaker(m_adViews); }
    // Runs any main-thread tasks still queued, such as relayed delegate events, before the fixture
    // and its delegate go.
    void TearDown() override { platform::drainMainLoop(); }

    std::shared_ptr<DVAUnifiedNativeAd> wrap(std::shared_ptr<DVANativeAd> internal)
    {
        // The internal ad gets a slot before wrapping, because the events the tests drive come
        // through that slot.
        internal->setSlot(DVASlot::create());
        auto unified = DVAUnifiedNativeAd::initWithNativeAd(std::move(internal));
        m_sender = unified.get();
        return unified;
    }

    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_adViewMakerRegistration;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    const DVAUnifiedNativeAd* m_sender{nullptr};
    // Bound to m_sender by reference; m_sender is declared first.
    RecordingUnifiedDelegate m_delegate{m_sender};
};

TEST_F(DVAUnifiedNativeAdTest, TheAssetsAreTheInternalAdsCopiedOnce)
{
    // A null internal ad gives a null unified ad.
    EXPECT_FALSE(DVAUnifiedNativeAd::initWithNativeAd(nullptr));
    platform::Dictionary logo{{"url", "https://cdn.example/logo.png"}};
    auto content = DVANativeContentAd::initWithDictionaryOptions({{"headline", "Learn the four tones"},
                                                                  {"body", "Five minutes a day."},
                                                                  {"advertiser", "Tonal Press"},
                                                                  {"secondary_image", logo}},
                                                                 DVAAdConfiguration({}));
    auto unified = wrap(content);
    EXPECT_EQ(unified->internalNativeAd(), content);
    EXPECT_EQ(unified->headline(), "Learn the four tones");
    EXPECT_EQ(unified->advertiser(), "Tonal Press");
    // A content ad's logo fills the unified icon.
    EXPECT_EQ(unified->icon(), content->logo()) << "a content ad's logo is the unified icon";
    // A content ad has no store, price or rating, so these stay empty.
    EXPECT_FALSE(unified->store());
    EXPECT_FALSE(unified->price());
    EXPECT_FALSE(unified->starRating());
    EXPECT_EQ(unified->adNetworkClassName(), "DVAMAdapterDoruvaZuZidAds");

    platform::Dictionary icon{{"url", "https://cdn.example/icon.png"}};
    auto appInstall = DVANativeAppInstallAd::initWithDictionaryOptions(
        {{"headline", "Tones Trainer"}, {"call_to_action", "Install"}, {"app_icon", icon}, {"price", "Free"}},
        DVAAdConfiguration({}));
    auto unifiedAppInstall = wrap(appInstall);
    EXPECT_EQ(unifiedAppInstall->icon(), appInstall->icon());
    // The app-install ad was given no rating yet reports 0, and the copy keeps that value.
    EXPECT_EQ(unifiedAppInstall->starRating(), 0.0);
    EXPECT_EQ(unifiedAppInstall->price(), "Free");
}

// The AdChoices view the publisher places is the internal ad's: the badge it makes, or a view of the
// publisher's own in its place.
TEST_F(DVAUnifiedNativeAdTest, TheAdChoicesViewIsTheInternalAds)
{
    auto content = DVANativeContentAd::initWithDictionaryOptions(
        {{"headline", "Learn the four tones"}, {"body", "Five minutes a day."}}, DVAAdConfiguration({}));
    auto unified = wrap(content);
    ASSERT_TRUE(unified->adChoicesContentView());
    // With no view of the publisher's set, both return the same slot.
    EXPECT_EQ(unified->adChoicesContentView(), content->adChoicesContentView());

    auto badge = std::make_unique<platform::View>();
    auto* badgeView = badge.get();
    // After the publisher's view takes the badge's place, the unified ad still returns the
    // internal ad's slot, which now holds the new view.
    content->setAdChoicesContentView(std::move(badge));
    ASSERT_TRUE(unified->adChoicesContentView());
    EXPECT_EQ(unified->adChoicesContentView(), content->adChoicesContentView());
    EXPECT_EQ(unified->adChoicesContentView()->get(), badgeView);
}

TEST_F(DVAUnifiedNativeAdTest, TheInternalAdsEventsReachThePublisherWithTheUnifiedAd)
{
    auto internal = std::make_shared<DVATestNativeAd>(platform::Dictionary{{"headline", "x"}});
    auto unified = wrap(internal);
    unified->setDelegate(&m_delegate);
    unified->setUnconfirmedClickDelegate(&m_delegate);
    // Events are driven through the internal ad's slot and its own methods.
    auto& slot = *internal->slot();
    slot.adWillPresentScreen();
    slot.adWillDismissScreen();
    slot.adDidDismissScreen();
    slot.adWillLeaveApplication();
    internal->slotDidRecordImpression(slot);
    internal->slotDidRecordClick(slot);
    internal->slotDidReceiveUnconfirmedClickWithClickInfo(slot, {{"asset_id", "3002"}, {"id", "c-1"}});
    internal->cancelUnconfirmedClick();
    // Lets any posted deliveries run before the order is checked.
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"will present", "will dismiss", "did dismiss", "will leave",
                                        "impression", "click", "unconfirmed 3002", "cancelled"}));

    // The recording delegate is still the unconfirmed-click delegate, but a click goes to the
    // ordinary delegate, which is now one whose methods are all empty defaults.
    SilentDelegate silent;
    unified->setDelegate(&silent);
    internal->slotDidRecordClick(slot);
    EXPECT_EQ(m_delegate.events.size(), 8u)
        << "a delegate that implements nothing hears nothing, and nothing fails";
}

TEST_F(DVAUnifiedNativeAdTest, ThePublishersOneAndAHalfClickChoicesReachTheInternalAd)
{
    auto internal = std::make_shared<DVATestNativeAd>(platform::Dictionary{{"headline", "x"}});
    auto unified = wrap(internal);
    unified->setUnconfirmedClickDelegate(&m_delegate);
    EXPECT_EQ(unified->unconfirmedClickDelegate(), &m_delegate);
    // Setting a delegate turns the internal ad's opt-in on; null turns it off.
    EXPECT_TRUE(internal->publisherOptsInCustomOnePointFiveClick());
    unified->setUnconfirmedClickDelegate(nullptr);
    EXPECT_FALSE(internal->publisherOptsInCustomOnePointFiveClick());

    platform::View confirm;
    // The click-confirming view lands in the internal ad's monitor, and passing null clears it.
    unified->registerClickConfirmingView(&confirm);
    EXPECT_EQ(internal->clickConfirmingViewMonitor().clickConfirmingView(), &confirm);
    unified->registerClickConfirmingView(nullptr);
    EXPECT_EQ(internal->clickConfirmingViewMonitor().clickConfirmingView(), nullptr);
}

TEST_F(DVAUnifiedNativeAdTest, TheUnifiedViewBindsTheInternalAdWithItsOwnIDs)
{
    platform::Dictionary icon{{"url", "https://cdn.example/icon.png"}};
    auto appInstall = DVANativeAppInstallAd::initWithDictionaryOptions(
        {{"headline", "Tones Trainer"}, {"call_to_action", "Install"}, {"app_icon", icon}},
        DVAAdConfiguration({}));
    auto unified = wrap(appInstall);
    DVAUnifiedNativeAdView view(platform::Rect(0, 0, 320, 250));
    auto& headline = view.addSubview(std::make_unique<platform::View>(platform::Rect(0, 0, 320, 30)));
    view.setHeadlineView(&headline);
    view.setNativeAd(unified);
    EXPECT_EQ(view.nativeAd(), unified);
    // The view's policy works on the internal ad, not on the unified one, yet it is kept only on
    // the unified view.
    EXPECT_EQ(view.nativeAdViewPolicy()->nativeAd(), appInstall);
    EXPECT_FALSE(appInstall->nativeAdViewPolicy())
        << "the internal ad is not told of the unified view's policy";

    // The point (10, 10) falls inside the headline view at (0, 0, 320, 30). The ID recorded for
    // that tap is 3001, the internal ad's own, and none of the unified kAssetIDs.
    view.nativeAdViewPolicy()->handleTapAtLocation({10, 10});
    EXPECT_EQ(DVAClickedAssets(*m_adViews->adViews.back()), std::vector<std::string>{"3001"});
}

} // namespace
