#include "ads/formats/DVAFormatEventLog.h"

#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "ads/telemetry/DVALogbookTestSupport.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The process's event log runs our logging script, served by the test's loopback server; the formats
// and their slots log into it as they would in the app. There is no SDK core here, so each load's road
// ends at the ad URL, and the tests finish an interstitial's load by hand.
class DVAFormatEventLogTest : public DVALogbookServerTest {
protected:
    DVAFormatEventLogTest() { loadSharedLogbook(); }

    DVARecordingSlotAdViews m_adViews;
};

TEST_F(DVAFormatEventLogTest, AnInterstitialLogsItsLifeUnderItsSlotsLoad)
{
    DVAPresentingWindow window;
    DVAInterstitial interstitial("tpc-interstitial");
    interstitial.loadRequest(DVARequest());
    ASSERT_TRUE(receivedLast("interstitial.loading_failed"));

    auto& slot = *interstitial.slot();
    slot.finishedLoadingAdResponse(std::make_shared<DVAAd>());
    slot.didReceiveValidAd();
    slot.adFinishedLoadingContent();
    interstitial.presentFromRootViewController(window.root());
    window.settle();
    interstitial.viewController()->closeButton()->sendActionsForControlEvents(
        platform::ControlEvents::TouchUpInside);
    window.settle();
    ASSERT_TRUE(receivedLast("interstitial.dismissed"));

    // The interstitial's record of its load waited for the slot's logger, which it names itself to.
    auto loadID = commands().back().first;
    EXPECT_EQ(summariesOf(loadID),
              (std::vector<std::string>{
                  "env", "logbook.created", "interstitial.ad_unit_id", "interstitial.loading_started",
                  "slot.ad_context", "slot.loading_started", "slot.loading_failed",
                  "interstitial.loading_failed", "slot.loading_succeeded", "interstitial.loading_succeeded",
                  "interstitial.presented", "interstitial.dismissed"}));
    const auto identity = [&] {
        for (const auto& batch : uploadedBatches())
            for (const auto& command : batch)
                if (summary(command) == "interstitial.ad_unit_id")
                    return command.asDictionary()->valueForKey("params").asDictionary()->valueForKey(
                        "interstitial");
        return platform::Value();
    }();
    EXPECT_EQ(identity, platform::Value(platform::Dictionary{{"ad_unit_id", "tpc-interstitial"},
                                                             {"class", "DVAInterstitial"}}));
    auto failure = payload("interstitial.loading_failed");
    ASSERT_TRUE(failure.isDictionary());
    EXPECT_TRUE(failure.asDictionary()->get("error_message"));
    EXPECT_TRUE(failure.asDictionary()->get("error_code"));
}

TEST_F(DVAFormatEventLogTest, ABannerLogsTheSizeItLoadsAtAndHowTheLoadEnded)
{
    platform::ViewController root;
    DVABannerView banner(kDVAAdSizeBanner);
    banner.setRootViewController(&root);
    banner.loadRequest(DVARequest());
    ASSERT_TRUE(receivedLast("bannerview.loading_failed"));

    auto loadID = commands().back().first;
    EXPECT_EQ(summariesOf(loadID),
              (std::vector<std::string>{"env", "logbook.created", "bannerview.ad_unit_id",
                                        "bannerview.loading_started", "slot.loading_started",
                                        "slot.loading_failed", "bannerview.loading_failed"}));
    EXPECT_EQ(payload("bannerview.loading_started"),
              platform::Value(platform::Dictionary{
                  {"size", platform::Value(platform::Dictionary{{"width", 320.0}, {"height", 50.0}})}}));
}

} // namespace
} // namespace ads
