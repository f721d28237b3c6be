/*
 * Checks that clicks and impressions reported before rendering are dropped, and that every render
 * report and every later click and impression reaches the handler.
 */
#include "ads/loading/ZARCustomRenderedAd.h"

#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Records each forwarded call so the test can count what reached the handler.
class RecordingHandler final : public ZARCustomRenderedAdEventHandler {
public:
    void finishedRenderingAdView(platform::View& view) override { renderedViews.push_back(&view); }
    void recordClick() override { ++clicks; }
    void recordCustomAdImpression() override { ++impressions; }

    std::vector<platform::View*> renderedViews;
    int clicks{0};
    int impressions{0};
};

TEST(ZARCustomRenderedAdTest, ClicksAndImpressionsCountOnlyOnceTheAdIsRendered)
{
    auto handler = std::make_shared<RecordingHandler>();
    ZARCustomRenderedAd ad("<p>", platform::URL::parse("https://a.test/").value(), handler);
    EXPECT_EQ(ad.adHTML(), "<p>");
    ad.recordClick();
    ad.recordImpression();
    EXPECT_EQ(handler->clicks, 0);
    EXPECT_EQ(handler->impressions, 0);
    EXPECT_FALSE(ad.isRendered());

    platform::View view;
    // Both render reports reach the handler, so renderedViews holds the same view twice.
    ad.finishedRenderingAdView(view);
    ad.finishedRenderingAdView(view);
    // These clicks come after rendering, so both count, giving two.
    ad.recordClick();
    ad.recordClick();
    ad.recordImpression();
    EXPECT_TRUE(ad.isRendered());
    EXPECT_EQ(handler->renderedViews, (std::vector<platform::View*>{&view, &view}));
    EXPECT_EQ(handler->clicks, 2);
    EXPECT_EQ(handler->impressions, 1);
}

} // namespace
} // namespace ads
