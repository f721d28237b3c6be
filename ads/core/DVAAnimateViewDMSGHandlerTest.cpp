/*
 * Tests the animateViews handler end to end under a manual clock. An ad view double and a
 * store-sheet double add each call as a line to one shared list, and each test compares that list
 * after sending messages and moving time or finishing animations. Calls made inside an animation
 * block are marked "animated", which is how the tests tell starting frames from final ones.
 */
#include "ads/core/DVAAnimateViewDMSGHandler.h"

#include "ads/core/DVAVideoPlayback.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Formats a rectangle as (x,y,w,h) through platform::Value's string form, which the expected lines
// show as bare whole numbers such as 320.
std::string describe(const platform::Rect& rect)
{
    auto number = [](double value) { return platform::Value(value).stringValue(); };
    return "(" + number(rect.x()) + "," + number(rect.y()) + "," + number(rect.width()) + "," +
           number(rect.height()) + ")";
}

// An ad view, with or without a video player view, that records each call as a line.
class AnimatedAdView final : public DVADMSGAdView, public DVADMSGVideoPlayerView {
public:
    explicit AnimatedAdView(std::vector<std::string>& calls) : m_calls(calls) {}

    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& userInfo) override
    {
        m_calls.push_back("post " + name + " " + platform::toJson(userInfo.value_or(platform::Dictionary{})));
    }
    void setCachedVideoPlayerFrame(const platform::Rect& frame) override
    {
        m_calls.push_back("cached " + describe(frame));
    }
    // The ad view is its own player view when hasPlayerView is set; otherwise it has none and only
    // the kept frame moves.
    DVADMSGVideoPlayerView* videoPlayerView() override { return hasPlayerView ? this : nullptr; }
    void setFrame(const platform::Rect& frame) override
    {
        // The "animated " prefix marks frames set inside the animation block.
        m_calls.push_back(std::string(platform::Animation::isInsideAnimationBlock() ? "animated " : "") +
                          "player " + describe(frame));
    }
    void disableVideoPlaybackOptimization() override {}
    void resetVideoPlaybackOptimization() override {}
    void enableVideoPlaybackOptimization() override {}

    bool hasPlayerView{true};

private:
    std::vector<std::string>& m_calls;
};

// A store sheet that records what it is asked. One that shows keeps its dismissal block until the user
// closes it or it is dismissed; one that cannot show (as on this system) runs the block at once.
class RecordingRenderer final : public DVAStoreKitProductInlineRendering {
public:
    RecordingRenderer(std::string productID, bool shows, std::vector<std::string>& calls)
        : m_productID(std::move(productID)), m_shows(shows), m_calls(calls)
    {
    }

    void renderInViewDismissalCompletionBlock(DVADMSGAdView&, std::function<void()> dismissal) override
    {
        record("render");
        if (!m_shows) {
            dismissal();
            return;
        }
        m_dismissal = std::move(dismissal);
    }
    void resizeToFrame(const platform::Rect& frame) override
    {
        record(std::string(platform::Animation::isInsideAnimationBlock() ? "animated " : "") + "resize " +
               describe(frame));
    }
    void dismiss() override
    {
        record("dismiss");
        closeByUser();
    }
    void closeByUser()
    {
        // std::exchange empties the stored block before running it, so a second close or dismiss
        // finds nothing to run.
        if (auto dismissal = std::exchange(m_dismissal, nullptr))
            dismissal();
    }

private:
    void record(const std::string& line) { m_calls.push_back("sheet " + m_productID + " " + line); }

    std::string m_productID;
    bool m_shows;
    std::function<void()> m_dismissal;
    std::vector<std::string>& m_calls;
};

class RecordingRendererMaker final : public DVAStoreKitProductInlineRendererMaker {
public:
    explicit RecordingRendererMaker(std::vector<std::string>& calls) : m_calls(calls) {}

    std::shared_ptr<DVAStoreKitProductInlineRendering>
    makeRendererForProductIDAdView(const std::string& productID, DVADMSGAdView&) override
    {
        // A product equal to usedProductID gets no sheet, which the tests use for a declined
        // product.
        if (productID == usedProductID)
            return nullptr;
        auto renderer = std::make_shared<RecordingRenderer>(productID, sheetsShow, m_calls);
        // Kept weakly so a test can both reach the sheet and see whether the handler let it go.
        last = renderer;
        return renderer;
    }

    bool sheetsShow{true};
    std::string usedProductID{"used"};
    std::weak_ptr<RecordingRenderer> last;

private:
    std::vector<std::string>& m_calls;
};

// Builds one video record from two raw JSON box texts, which may be partial or the keep-current
// marker.
std::string videoAnimation(const std::string& initialBox, const std::string& finalBox)
{
    return R"({"type":"video","initial_video_box":)" + initialBox + R"(,"final_video_box":)" + finalBox + "}";
}

// A store record whose box grows from 300x100 to 300x400, so the resizes show both frames.
std::string storeAnimation(const std::string& productID, const std::string& requestID)
{
    return R"({"type":"in_app_store","product_id":")" + productID + R"(","request_id":")" + requestID +
           R"(","initial_app_store_box":{"x":0,"y":0,"w":300,"h":100},"final_app_store_box":{"x":0,"y":0,"w":300,"h":400}})";
}

class DVAAnimateViewDMSGHandlerTest : public testing::Test {
protected:
    // Registers the recording maker so that store records get recording sheets.
    DVAAnimateViewDMSGHandlerTest() { DVARegisterStoreKitProductInlineRendererMaker(m_maker); }
    // Runs before the members are destroyed, so any pending completion still finds the ad view and
    // the call list alive.
    ~DVAAnimateViewDMSGHandlerTest() override { platform::Animation::finishAllForTesting(); }

    // The message with its parameters as they arrive, every value a string.
    bool send(const platform::Dictionary& parameters)
    {
        // Builds the notification directly, so parameters arrive as given without URL parsing.
        auto notification = DVANotification::initWithNameParameters("animateViews", parameters);
        return m_handler->handleNotification(*notification, m_adView.get());
    }
    bool send(const std::string& requestID, const std::string& animations, const std::string& durationMs = "")
    {
        platform::Dictionary parameters{{"request_id", requestID}, {"animations", animations}};
        // An empty duration leaves the parameter out.
        if (!durationMs.empty())
            parameters.set("animation_duration_ms", durationMs);
        return send(parameters);
    }

    platform::ScopedManualClock m_clock;
    DVAScopedNeighbourRegistration<DVAStoreKitProductInlineRendererMaker> m_registration;
    // Declared before the doubles that hold a reference to it, so it is built first and destroyed
    // last.
    std::vector<std::string> m_calls;
    std::shared_ptr<RecordingRendererMaker> m_maker = std::make_shared<RecordingRendererMaker>(m_calls);
    std::unique_ptr<AnimatedAdView> m_adView = std::make_unique<AnimatedAdView>(m_calls);
    // Declared last, so the handler and the sheet it holds go before the call list and the ad
    // view.
    std::shared_ptr<DVAAnimateViewDMSGHandler> m_handler = std::make_shared<DVAAnimateViewDMSGHandler>();
};

TEST_F(DVAAnimateViewDMSGHandlerTest, MovesTheVideoFromItsInitialToItsFinalBoxAndTellsThePageWhenDone)
{
    EXPECT_TRUE(send(
        "r1",
        "[" + videoAnimation(R"({"x":0,"y":0,"w":320,"h":180})", R"({"x":10,"y":20,"w":160,"h":90})") + "]",
        "250"));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"cached (0,0,320,180)", "player (0,0,320,180)",
                                                 "cached (10,20,160,90)", "animated player (10,20,160,90)"}));
    m_calls.clear();
    m_clock.advance(249ms);
    EXPECT_TRUE(m_calls.empty()) << "the page hears nothing before the animation is over";
    // The completion arrives at exactly 250 ms.
    m_clock.advance(1ms);
    EXPECT_EQ(m_calls,
              std::vector<std::string>{
                  R"(post animation {"action":"completed","animation_enabled":true,"request_id":"r1"})"});
}

TEST_F(DVAAnimateViewDMSGHandlerTest, TheCurrentFrameMarkerLeavesTheVideoWhereItIs)
{
    m_adView->hasPlayerView = false;
    // Both records are prepared before either animates. The first's initial marker is skipped, and
    // the second's partial box reads its missing fields as zero, giving (5,0,0,0). Then the
    // first's final box (1,2,3,4) is set and the second's final marker is skipped.
    EXPECT_TRUE(
        send("r1", "[" + videoAnimation(R"({"use_current_frame":true})", R"({"x":1,"y":2,"w":3,"h":4})") +
                       "," + videoAnimation(R"({"x":5})", R"({"use_current_frame":1})") + "]"));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"cached (5,0,0,0)", "cached (1,2,3,4)"}))
        << "without a player view only the ad view's kept frame moves";
}

TEST_F(DVAAnimateViewDMSGHandlerTest, AMessageWithoutItsRequestOrUsableAnimationsDoesNothing)
{
    const std::string video = "[" + videoAnimation(R"({"x":1})", R"({"x":2})") + "]";
    // In order: no request id, no animations, cut-off JSON, a JSON object instead of an array,
    // records that yield nothing usable, and an empty array.
    const std::vector<platform::Dictionary> messages{
        {{"animations", video}},
        {{"request_id", "r1"}},
        {{"request_id", "r1"}, {"animations", "[{\"type\":\"video\""}},
        {{"request_id", "r1"}, {"animations", R"({"type":"video","initial_video_box":{}})"}},
        {{"request_id", "r1"}, {"animations", R"([{"type":"video"},{"type":"fade"}])"}},
        {{"request_id", "r1"}, {"animations", "[]"}},
    };
    for (const auto& parameters : messages) {
        SCOPED_TRACE(platform::toJson(parameters));
        EXPECT_TRUE(send(parameters));
        // Any animation that had started would finish here and post, so an empty list shows that
        // nothing began.
        platform::Animation::finishAllForTesting();
        EXPECT_TRUE(m_calls.empty());
    }
    // A null ad view is taken as well.
    EXPECT_TRUE(
        m_handler->handleNotification(*DVANotification::initWithNameParameters(
                                          "animateViews", {{"request_id", "r1"}, {"animations", video}}),
                                      nullptr));
}

TEST_F(DVAAnimateViewDMSGHandlerTest, TheCompletionTellsWhetherAnimationsAreOnAndSkipsAnAdViewThatWent)
{
    const std::string video = "[" + videoAnimation(R"({"x":1})", R"({"x":2})") + "]";
    // With animations off, draining the main loop brings the completion without moving the clock,
    // and it reports false.
    platform::Animation::setAnimationsEnabled(false);
    EXPECT_TRUE(send("r2", video, "1000"));
    platform::drainMainLoop();
    platform::Animation::setAnimationsEnabled(true);
    EXPECT_EQ(m_calls.back(),
              R"(post animation {"action":"completed","animation_enabled":false,"request_id":"r2"})");

    m_calls.clear();
    EXPECT_TRUE(send("r3", video, "1000"));
    // The ad view goes after its final frame was set but before the animation ends.
    m_adView.reset();
    m_clock.advance(1000ms);
    EXPECT_EQ(m_calls.back(), "animated player (2,0,0,0)") << "the page of a gone ad view hears nothing";
}

TEST_F(DVAAnimateViewDMSGHandlerTest, AStoreSheetShowsInsideTheAdAndItsDismissalReachesThePage)
{
    EXPECT_TRUE(send("r1", "[" + storeAnimation("42", "d1") + "]", "100"));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"sheet 42 render", "sheet 42 resize (0,0,300,100)",
                                                 "sheet 42 animated resize (0,0,300,400)"}));
    m_clock.advance(100ms);
    m_calls.clear();

    // A second sheet replaces the first, whose page hears of its dismissal under its own request id.
    EXPECT_TRUE(send("r2", "[" + storeAnimation("43", "d2") + "]"));
    // Dismissing sheet 42 runs its kept block first, so its d1 message comes before sheet 43
    // renders.
    EXPECT_EQ(m_calls, (std::vector<std::string>{
                           "sheet 42 dismiss",
                           R"(post in_app_store {"action":"dismissed","request_id":"d1"})", "sheet 43 render",
                           "sheet 43 resize (0,0,300,100)", "sheet 43 animated resize (0,0,300,400)"}));
    platform::Animation::finishAllForTesting();
    m_calls.clear();

    // The user closes the sheet: the page hears it and the handler lets the sheet go.
    m_maker->last.lock()->closeByUser();
    EXPECT_EQ(m_calls,
              std::vector<std::string>{R"(post in_app_store {"action":"dismissed","request_id":"d2"})"});
    // Expired because the handler cleared its field in the dismissal block, and nothing else keeps
    // the sheet.
    EXPECT_TRUE(m_maker->last.expired());
}

TEST_F(DVAAnimateViewDMSGHandlerTest, ASheetThatCannotShowIsDismissedAtOnce)
{
    m_maker->sheetsShow = false;
    // This sheet dismisses during render, before the handler can size it.
    EXPECT_TRUE(send("r1", "[" + storeAnimation("42", "d1") + "]"));
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"sheet 42 render",
                                        R"(post in_app_store {"action":"dismissed","request_id":"d1"})"}))
        << "a sheet that is gone is not moved";
    platform::Animation::finishAllForTesting();
    // The completion is still posted even though the sheet is gone.
    EXPECT_EQ(m_calls.back(),
              R"(post animation {"action":"completed","animation_enabled":true,"request_id":"r1"})");
}

TEST_F(DVAAnimateViewDMSGHandlerTest, NoSheetShowsForAUsedProductOrWithoutTheStoreLibrary)
{
    // "used" makes the maker return no sheet.
    EXPECT_TRUE(send("r1", "[" + storeAnimation("used", "d1") + "]"));
    // Without a registered maker no sheet can be made at all.
    DVARegisterStoreKitProductInlineRendererMaker(nullptr);
    EXPECT_TRUE(send("r2", "[" + storeAnimation("42", "d2") + "]"));
    platform::Animation::finishAllForTesting();
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{
                  R"(post animation {"action":"completed","animation_enabled":true,"request_id":"r1"})",
                  R"(post animation {"action":"completed","animation_enabled":true,"request_id":"r2"})"}));
}

TEST_F(DVAAnimateViewDMSGHandlerTest, ADismissalWithoutARequestIDTellsThePageNothing)
{
    // A store record with no request id and only a partial initial box.
    EXPECT_TRUE(send("r1", R"([{"type":"in_app_store","product_id":"42","initial_app_store_box":{"x":1}}])"));
    m_calls.clear();
    // Closing now posts nothing, since there is no id to post it under.
    m_maker->last.lock()->closeByUser();
    platform::Animation::finishAllForTesting();
    EXPECT_EQ(m_calls,
              std::vector<std::string>{
                  R"(post animation {"action":"completed","animation_enabled":true,"request_id":"r1"})"});
}

} // namespace
} // namespace ads
