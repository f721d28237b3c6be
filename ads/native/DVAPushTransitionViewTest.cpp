/*
 * Tests DVAPushTransitionView's loop against a manual clock. Each test hands in tagged views,
 * advances time in exact steps and reads back the tag of the view shown. The cases covered are the
 * edges of each change, one view or none, a reconfiguration in the middle of a wait, how long the
 * push runs, and the shortest step when both durations are 0. One last test runs on the real
 * clock.
 */
#include "ads/native/DVAPushTransitionView.h"

#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

class DVAPushTransitionViewTest : public testing::Test {
protected:
    // Views tagged 1, 2, 3, ... so the test can tell which is shown.
    static std::vector<std::unique_ptr<platform::View>> taggedViews(int count, int firstTag = 1)
    {
        std::vector<std::unique_ptr<platform::View>> views;
        for (int tag = firstTag; tag < firstTag + count; ++tag) {
            views.push_back(std::make_unique<platform::View>(platform::Rect(0, 0, 10, 10)));
            views.back()->setTag(tag);
        }
        return views;
    }
    // Besides reading the tag, checks that the shown view sits two levels below the tested view,
    // inside the clipping view, and is in no window. Returns 0 when nothing is shown.
    int shownTag() const
    {
        auto* view = m_view.currentView();
        EXPECT_TRUE(view && view->window() == nullptr && view->superview() &&
                    view->superview()->superview() == &m_view)
            << "the shown view sits in the inner clipping view";
        return view ? view->tag() : 0;
    }
    // The tag shown after each of `steps` waits of `seconds`.
    std::vector<int> shownEvery(double seconds, int steps)
    {
        std::vector<int> shown;
        for (int step = 0; step < steps; ++step) {
            // The cast truncates, so any fraction of a millisecond is dropped; 0.001 s becomes 1
            // ms.
            m_clock.advance(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
            shown.push_back(shownTag());
        }
        return shown;
    }
    void TearDown() override { platform::Animation::finishAllForTesting(); }

    // Declared before m_view, so the clock exists before the view schedules its first step and
    // outlives the view that withdraws it.
    platform::ScopedManualClock m_clock;
    DVAPushTransitionView m_view{platform::Rect(0, 0, 20, 20)};
};

TEST_F(DVAPushTransitionViewTest, ThreeViewsTakeTurnsEveryFiveSecondsInALoop)
{
    m_view.setViews(taggedViews(3));
    EXPECT_EQ(shownTag(), 1);
    // The period is the presentation plus the animation duration, 4 + 1 = 5 s, so the change lands
    // at exactly 5000 ms.
    m_clock.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(shownTag(), 1);
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(shownTag(), 2);
    // subviews().front() is the clipping view.
    EXPECT_EQ(m_view.subviews().front()->subviewCount(), 1u) << "only the shown view is in the view";
    // Four more periods of 5 s: 3, then around the loop to 1, 2, 3.
    EXPECT_EQ(shownEvery(5, 4), (std::vector<int>{3, 1, 2, 3}));
}

TEST_F(DVAPushTransitionViewTest, OneViewOrNoneNeverChanges)
{
    m_view.setViews(taggedViews(1));
    m_clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(shownTag(), 1);
    EXPECT_FALSE(platform::Animation::isAnimatingViews());
    m_view.setViews({});
    EXPECT_EQ(m_view.currentView(), nullptr);
    EXPECT_EQ(m_view.subviews().front()->subviewCount(), 0u);
}

TEST_F(DVAPushTransitionViewTest, AReconfigurationDropsThePendingChangeAndWaitsAgain)
{
    m_view.setViews(taggedViews(2));
    uint64_t group = m_view.animationGroupIdentifier();
    m_clock.advance(std::chrono::seconds(4));
    // Set at 4 s into the first wait. The new wait starts now and lasts 1 + 2 = 3 s, so the change
    // comes at 7 s rather than at 5 s.
    m_view.setPresentationDuration(2);
    EXPECT_GT(m_view.animationGroupIdentifier(), group);
    m_clock.advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(shownTag(), 1) << "the first wait was dropped; the new one is 1 + 2 seconds";
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(shownTag(), 2);

    m_clock.advance(std::chrono::seconds(1));
    m_view.setViews(taggedViews(2, 7));
    EXPECT_EQ(shownTag(), 7) << "a new list shows its first view at once";
    // Each period is now 1 + 2 = 3 s, so the views go 7, 8, 7.
    EXPECT_EQ(shownEvery(3, 2), (std::vector<int>{8, 7}));
}

TEST_F(DVAPushTransitionViewTest, EachChangeIsAPushOfTheAnimationDuration)
{
    m_view.setViews(taggedViews(2));
    m_view.setAnimationDuration(0.5);
    // The wait is 4 + 0.5 = 4.5 s. The push then runs for 0.5 s and is over by 5 s.
    m_clock.advance(std::chrono::milliseconds(4500));
    EXPECT_TRUE(platform::Animation::isAnimatingViews()) << "the change is drawn as a push";
    m_clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(platform::Animation::isAnimatingViews());
}

// Durations of 0 still leave the shortest wait between two changes.
TEST_F(DVAPushTransitionViewTest, ZeroDurationsChangeTheViewEveryTenthOfASecond)
{
    m_view.setViews(taggedViews(2));
    m_view.setAnimationDuration(0);
    m_view.setPresentationDuration(0);
    // With both durations at 0 the wait is the 0.1 s floor, so nothing changes at 99 ms and the
    // change comes at 100 ms.
    m_clock.advance(std::chrono::milliseconds(99));
    EXPECT_EQ(shownTag(), 1);
    EXPECT_EQ(shownEvery(0.001, 1), std::vector<int>{2});
    EXPECT_EQ(shownEvery(0.1, 3), (std::vector<int>{1, 2, 1}));
}

// A view that counts the times it was put in a view.
class CountedView final : public platform::View {
public:
    explicit CountedView(int& moves) : platform::View(platform::Rect(0, 0, 10, 10)), m_moves(moves) {}
    // Counts every placement in a superview, including the one setViews makes.
    void didMoveToSuperview() override { ++m_moves; }

private:
    int& m_moves;
};

// On the run loop's real clock: with both durations 0 the changes still wait, so the loop has time for
// everything else rather than changing views at every turn.
TEST(DVAPushTransitionViewRealTimeTest, ZeroDurationsLeaveTheMainLoopFree)
{
    int moves = 0;
    DVAPushTransitionView view(platform::Rect(0, 0, 20, 20));
    std::vector<std::unique_ptr<platform::View>> views;
    views.push_back(std::make_unique<CountedView>(moves));
    views.push_back(std::make_unique<CountedView>(moves));
    view.setViews(std::move(views));
    view.setAnimationDuration(0);
    view.setPresentationDuration(0);
    // Reset after setViews has already put the first view in, so only later moves count.
    moves = 0;
    // 10 ms is well under the 0.1 s floor, so no move may happen in this time.
    platform::spinFor(std::chrono::milliseconds(10));
    EXPECT_EQ(moves, 0) << "the views changed places at every turn of the loop";
    platform::Animation::finishAllForTesting();
}

} // namespace
