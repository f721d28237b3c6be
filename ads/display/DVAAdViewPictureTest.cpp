/*
 * Tests the ad view picture and the rendered-content check against a recording web view; each test
 * sets whether it draws pixels and what its snapshot is. The fixture's ad view is 40 by 20 with a
 * white background, so a page picture counts as rendered only where it differs from that white.
 * check() runs the check, requires that nothing answers synchronously, then drains the main loop
 * to collect the answer.
 */
#include "ads/display/DVAAdViewPicture.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"

#include <gtest/gtest.h>

#include <optional>

namespace ads {
namespace {

constexpr uint32_t kCreativeBlue = 0xFF1A73E8;

class DVAAdViewPictureTest : public testing::Test {
protected:
    DVAAdViewPictureTest() { m_adView->setBackgroundColor(platform::Color::whiteColor()); }

    platform::RecordingWebView& page() { return m_factory.last(); }
    // The engine paints, and its picture of the page is the given one.
    void pagePictureIs(std::shared_ptr<const platform::Image> picture)
    {
        page().setDrawsPixels(true);
        page().setSnapshot(std::move(picture));
    }
    std::optional<DVARenderedContent> check()
    {
        std::optional<DVARenderedContent> answer;
        DVACheckRenderedContentOfAdView(*m_adView, [&](DVARenderedContent content) { answer = content; });
        EXPECT_FALSE(answer) << "the engines answer later";
        platform::drainMainLoop();
        return answer;
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView = DVAAdView::create({0, 0, 40, 20}, {}, m_factory.factory());
};

TEST_F(DVAAdViewPictureTest, ThePictureShowsTheEnginesPageInItsWebViewsPlace)
{
    pagePictureIs(platform::Image::createFilled({40, 20}, kCreativeBlue));
    std::shared_ptr<const platform::Image> picture;
    DVATakePictureOfAdView(*m_adView, [&](auto taken) { picture = std::move(taken); });
    platform::drainMainLoop();
    ASSERT_TRUE(picture);
    auto pixels = platform::premultipliedRGBAPixels(*picture);
    // At scale 1 the 40×20 picture's middle pixel starts at byte (10·40 + 20)·4 = 1680. Using the
    // picture's pixel size rather than its point size keeps this correct at other screen scales.
    size_t middle = (static_cast<size_t>(picture->pixelHeight() / 2) * picture->pixelWidth() +
                     static_cast<size_t>(picture->pixelWidth() / 2)) *
                    4;
    // The creative's color constant is packed with alpha in the top byte and reads back as R, G,
    // B, A bytes. Because it is opaque, premultiplication leaves it unchanged.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + middle, pixels.begin() + middle + 4),
              (std::vector<uint8_t>{0x1A, 0x73, 0xE8, 0xFF}));
}

TEST_F(DVAAdViewPictureTest, TheCheckTellsADrawnPageFromABlankOneAndSaysWhenThereAreNoPixels)
{
    struct Case {
        const char* name;
        bool drawsPixels;
        std::shared_ptr<const platform::Image> picture;
        DVARenderedContent content;
    };
    // A transparent page and a white page both read blank, because the white background is all
    // that shows. A failed snapshot also reads blank, and only the engine without pixels gives
    // Unknown.
    const Case cases[] = {
        {"the script-only engine", false, nullptr, DVARenderedContent::Unknown},
        {"a page that painted nothing", true, platform::Image::createFilled({40, 20}, 0x00000000),
         DVARenderedContent::Blank},
        {"a page painted in the ad view's white", true, platform::Image::createFilled({40, 20}, 0xFFFFFFFF),
         DVARenderedContent::Blank},
        {"a picture that failed", true, nullptr, DVARenderedContent::Blank},
        {"a page that drew its creative", true, platform::Image::createFilled({40, 20}, kCreativeBlue),
         DVARenderedContent::Rendered},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        page().setDrawsPixels(testCase.drawsPixels);
        page().setSnapshot(testCase.picture);
        EXPECT_EQ(check(), testCase.content);
    }
}

TEST_F(DVAAdViewPictureTest, AnAdViewGoneBeforeItsPictureCameHearsNothing)
{
    pagePictureIs(platform::Image::createFilled({40, 20}, kCreativeBlue));
    bool answered = false;
    DVACheckRenderedContentOfAdView(*m_adView, [&](DVARenderedContent) { answered = true; });
    // Releasing the ad view before the main loop runs means the snapshot's callback finds the weak
    // pointer empty and answers nothing.
    m_adView.reset();
    platform::drainMainLoop();
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace ads
