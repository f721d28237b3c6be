// The fluid search banner's search ad on the full engine under the display ./test provides: a page's
// height message, sent as a dmsg navigation the way the search-ads page sends it, sizes the search ad,
// and a message with no usable height changes nothing.

#include "ads/display/DVADisplayHostWindow.h"
#include "ads/formats/DVADynamicHeightSearchBannerView.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Counts the search ad's answers so the test can check that only the valid height message got
// through.
class RecordingOwner final : public platform::Weakable, public DVADynamicHeightSearchBannerViewDelegate {
public:
    void bannerViewDidReceiveAd(DVADynamicHeightSearchBannerView&) override { ++received; }
    void bannerViewDidUpdateDesiredContentSize(DVADynamicHeightSearchBannerView&,
                                               const platform::Size& size) override
    {
        // Heights are kept in order, so if the Infinity message were reported it would appear as
        // an extra entry.
        heights.push_back(size.height);
    }
    void bannerViewDidFailToReceiveAdWithError(DVADynamicHeightSearchBannerView&,
                                               const platform::Error&) override
    {
        ++failures;
    }
    void bannerViewDidReceiveLandingPageURL(DVADynamicHeightSearchBannerView&, const platform::URL&) override
    {
    }

    int received{0};
    int failures{0};
    std::vector<double> heights;
};

TEST(DVASearchBannerViewDisplayTest, ThePagesHeightMessageSizesTheSearchAd)
{
    DVAScopedSettings settings;
    // The setting is scoped by DVAScopedSettings and is in place before the search ad below is
    // created.
    settings.set("afs_wv_config", platform::Value(platform::Dictionary{{"class_key", "wk"}}));
    DVADisplayHostWindow host(320, 480);
    platform::Window window({0, 0, 320, 480});
    window.makeKeyAndVisible();
    RecordingOwner owner;
    auto& searchAd =
        window.addSubview(std::make_unique<DVADynamicHeightSearchBannerView>(platform::Rect{0, 0, 320, 0}));
    searchAd.setDelegate(&owner);

    // The page sends two height messages: first Infinity, which must change nothing, then 120
    // about fifty milliseconds later.
    searchAd.adWebView().loadHTMLStringBaseURL(
        "<!DOCTYPE html><html><body><script>"
        "setTimeout(function () { location.href = 'dmsg://adResized?height=Infinity'; }, 0);"
        "setTimeout(function () { location.href = 'dmsg://adResized?height=120'; }, 50);"
        "</script></body></html>",
        platform::URL::parse("https://searchads.doruva.test/afs/ads/i/webview.html").value());
    // Waits up to 20 seconds of real page loading for the first size report.
    ASSERT_TRUE(platform::spinUntil([&] { return !owner.heights.empty(); }, 20s));
    // A single entry of 120 shows that the Infinity message was dropped rather than reported.
    EXPECT_EQ(owner.heights, std::vector<double>{120});
    EXPECT_EQ(owner.received, 1);
    EXPECT_EQ(owner.failures, 0);
    // The width stays at the 320 the view was created with; only the height follows the message.
    EXPECT_EQ(searchAd.currentAdSize(), (platform::Size{320, 120}));
    EXPECT_EQ(searchAd.adState(), DVADynamicHeightSearchBannerView::AdState::AdShown);
    // Detaches the search ad from the window before owner, its delegate, goes out of scope; owner
    // is declared after the window and so is destroyed first.
    searchAd.removeFromSuperview();
}

} // namespace
} // namespace ads
