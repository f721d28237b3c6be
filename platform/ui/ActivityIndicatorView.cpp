/*
 * Draws a twelve-spoke busy wheel and turns it with a repeating run-loop timer. startAnimating,
 * stopAnimating and didMoveToWindow all go through updateTimer, which keeps a timer only while the
 * view is animating inside a window. Each tick advances the leading spoke and asks for a redraw.
 * drawRect then fades each spoke by how far it trails the leading one.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr int kSpokeCount = 12;
// At 83 ms per step the wheel takes about twelve steps a second, so one full turn takes roughly a
// second.
constexpr std::chrono::milliseconds kStepInterval{83};
// The faintest spoke, the one just ahead of the leading spoke, still shows the wheel's shape.
constexpr double kTrailingAlpha = 0.2;

Color spokeColor(ActivityIndicatorViewStyle style)
{
    return style == ActivityIndicatorViewStyle::White ? Color::whiteColor() : Color::grayColor();
}

} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect(0, 0, 20, 20)), m_style(style)
{
    // A new indicator is stopped and hides when stopped by default, so it starts hidden.
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    // Invalidated so the run loop drops it; the timer's callback also holds the view only weakly.
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style)
{
    if (m_style == style)
        return;
    m_style = style;
    setNeedsDisplay();
}

void ActivityIndicatorView::startAnimating()
{
    MAIN_THREAD_ONLY();
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    updateTimer();
}

void ActivityIndicatorView::stopAnimating()
{
    MAIN_THREAD_ONLY();
    if (!m_animating)
        return;
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
    updateTimer();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    if (m_hidesWhenStopped == hides)
        return;
    m_hidesWhenStopped = hides;
    // While animating the view stays visible; the new setting takes effect on the hidden state
    // only once it stops.
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::didMoveToWindow()
{
    View::didMoveToWindow();
    updateTimer();
}

void ActivityIndicatorView::updateTimer()
{
    bool turning = m_animating && window();
    // Returns early when the timer's presence already matches, so repeated starts or window moves
    // never stack a second timer.
    if (turning == static_cast<bool>(m_timer))
        return;
    if (!turning) {
        m_timer->invalidate();
        m_timer.reset();
        return;
    }
    // Weak, so a tick arriving after the view is gone does nothing.
    WeakPtr<ActivityIndicatorView> self(this);
    m_timer = Timer::scheduled(kStepInterval, Repeats::Yes, [self](Timer&) {
        if (auto* indicator = self.get())
            indicator->step();
    });
}

void ActivityIndicatorView::step()
{
    // Wraps from 11 back to 0, moving one spoke clockwise per tick.
    m_leadingSpoke = (m_leadingSpoke + 1) % kSpokeCount;
    setNeedsDisplay();
}

void ActivityIndicatorView::drawRect(const Rect&, GraphicsContext& context)
{
    Rect box = bounds();
    double radius = std::min(box.width(), box.height()) / 2;
    if (radius <= 0)
        return;
    // For the default 20 by 20 bounds: radius 10, line width 2, and spokes running from 4.5 to 9
    // out from the centre, which leaves the middle empty.
    double lineWidth = radius / 5;
    double inner = radius * 0.45;
    double outer = radius - lineWidth / 2;
    Color color = spokeColor(m_style);
    for (int spoke = 0; spoke < kSpokeCount; ++spoke) {
        // How many steps this spoke trails the leading one: the further behind, the fainter.
        int behind = (m_leadingSpoke - spoke + kSpokeCount) % kSpokeCount;
        // The leading spoke (behind 0) gets full alpha. Behind 11, the spoke just clockwise of the
        // leader, gets 1 - 0.8 * 11 / 11 = 0.2.
        double alpha = 1.0 - (1.0 - kTrailingAlpha) * behind / (kSpokeCount - 1);
        double angle = 2 * std::numbers::pi * spoke / kSpokeCount;
        double dx = std::sin(angle);
        // Spoke 0 points straight up because y grows downward, and spoke 3 points right, so spoke
        // numbers go clockwise.
        double dy = -std::cos(angle);
        context.strokeLine({box.midX() + dx * inner, box.midY() + dy * inner},
                           {box.midX() + dx * outer, box.midY() + dy * outer},
                           color.withAlphaComponent(color.alpha() * alpha), lineWidth);
    }
}

} // namespace platform
