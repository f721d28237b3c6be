/*
 * Implements the scroll view by storing the content offset as the bounds' origin, so moving the
 * offset moves the bounds. setContentOffset wraps that move in key-value change notifications,
 * then calls the subclass hook and the delegate. scrollBy, scrollRectToVisible and dragging clamp
 * the offset between the minimum and maximum offsets first, but setContentOffset itself takes any
 * finite point. A touch is recorded on touchesBegan. It becomes a drag once it moves far enough,
 * and otherwise ends as a tap reported through didTapContent.
 */
#include "platform/ui/ScrollView.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// How far, in points, a touch must move from where it went down before it becomes a drag; a
// shorter movement can still end as a tap.
constexpr double dragThreshold = 10;
}

ScrollView::ScrollView()
{
    registerProperties();
    setClipsToBounds(true);
}

ScrollView::ScrollView(const Rect& frame) : View(frame)
{
    registerProperties();
    setClipsToBounds(true);
}

void ScrollView::registerProperties()
{
    registerProperty(
        "contentSize", [this] { return Value(m_contentSize); },
        [this](const Value& value) -> ErrorOr<void> {
            // A value that is not a size is ignored but still reported as success; sizes go
            // through setContentSize, which filters out non-finite and negative ones.
            if (auto size = value.asSize())
                setContentSize(*size);
            return {};
        });
    registerProperty(
        "contentOffset", [this] { return Value(contentOffset()); },
        [this](const Value& value) -> ErrorOr<void> {
            if (auto point = value.asPoint())
                setContentOffset(*point);
            return {};
        });
    // Only a getter is registered, so the inset cannot be set by key; the four insets are boxed
    // into a Rect's fields in the order left, top, right, bottom.
    registerProperty("contentInset", [this] {
        return Value(
            Rect(m_contentInset.left, m_contentInset.top, m_contentInset.right, m_contentInset.bottom));
    });
}

void ScrollView::setContentSize(const Size& size)
{
    // An unchanged size sends no change notification.
    if (!size.isFinite() || size.width < 0 || size.height < 0 || size == m_contentSize)
        return;
    willChangeValueForKey("contentSize");
    m_contentSize = size;
    didChangeValueForKey("contentSize");
}

void ScrollView::setContentInset(const EdgeInsets& insets)
{
    if (!insets.isFinite() || insets == m_contentInset)
        return;
    willChangeValueForKey("contentInset");
    m_contentInset = insets;
    didChangeValueForKey("contentInset");
}

Point ScrollView::minimumContentOffset() const
{
    return {-m_contentInset.left, -m_contentInset.top};
}

// Example: content height 1000, bottom inset 20 and bounds height 400 give a maximum y of 620.
// Content height 300 would give -80, so the maximum falls back to the minimum and nothing scrolls.
Point ScrollView::maximumContentOffset() const
{
    Point minimum = minimumContentOffset();
    return {
        std::max(minimum.x, m_contentSize.width + m_contentInset.right - bounds().width()),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - bounds().height()),
    };
}

Point ScrollView::clampedOffset(const Point& offset) const
{
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    return {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
}

// The animated flag is not read. No clamping happens here, so callers that must stay in range
// clamp the point first.
void ScrollView::setContentOffset(const Point& offset, bool)
{
    MAIN_THREAD_ONLY();
    if (!offset.isFinite() || offset == contentOffset())
        return;
    willChangeValueForKey("contentOffset");
    Rect moved = bounds();
    moved.origin = offset;
    setBounds(moved);
    didChangeValueForKey("contentOffset");
    // Key-value observers hear the change before the subclass hook and the delegate do.
    contentOffsetDidChange();
    if (auto* delegate = m_delegate.get())
        delegate->scrollViewDidScroll(*this);
}

void ScrollView::scrollBy(double dx, double dy)
{
    // Only scrollBy and dragging check this flag; setContentOffset and scrollToTop move the
    // content regardless.
    if (!m_scrollEnabled)
        return;
    Point offset = contentOffset();
    setContentOffset(clampedOffset({offset.x + dx, offset.y + dy}));
}

void ScrollView::scrollToTop()
{
    // The delegate hears scrollViewDidScrollToTop even when the offset was already at the top and
    // nothing moved.
    setContentOffset({contentOffset().x, minimumContentOffset().y}, true);
    if (auto* delegate = m_delegate.get())
        delegate->scrollViewDidScrollToTop(*this);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Point offset = contentOffset();
    Rect visible = bounds();
    // A rect above the visible area is aligned to the top edge, and one below it to the bottom
    // edge. Example: visible y 100–500 and rect y 520–560 give offset.y = 560 − 400 = 160, which
    // is then clamped.
    if (rect.minY() < visible.minY())
        offset.y = rect.minY();
    else if (rect.maxY() > visible.maxY())
        offset.y = rect.maxY() - visible.height();
    if (rect.minX() < visible.minX())
        offset.x = rect.minX();
    else if (rect.maxX() > visible.maxX())
        offset.x = rect.maxX() - visible.width();
    setContentOffset(clampedOffset(offset), animated);
}

void ScrollView::touchesBegan(const std::vector<Touch*>& touches)
{
    if (touches.empty())
        return;
    m_touchDown = true;
    m_dragging = false;
    // The start is taken in window coordinates, so it does not shift as this view's own bounds
    // move during the drag.
    m_touchStart = touches.front()->locationInView(nullptr);
    m_offsetAtTouchStart = contentOffset();
    touchDidBegin(touches.front()->locationInView(this));
}

void ScrollView::touchesMoved(const std::vector<Touch*>& touches)
{
    if (touches.empty() || !m_touchDown)
        return;
    Point location = touches.front()->locationInView(nullptr);
    double dx = location.x - m_touchStart.x;
    double dy = location.y - m_touchStart.y;
    if (!m_dragging) {
        // Below the threshold, or with scrolling disabled, nothing moves and the touch may still
        // end as a tap.
        if (!m_scrollEnabled || std::hypot(dx, dy) < dragThreshold)
            return;
        m_dragging = true;
        // The subclass's touch ends when the drag starts; touchesEnded does not call touchDidEnd
        // again for a dragged touch.
        touchDidEnd();
        if (auto* delegate = m_delegate.get())
            delegate->scrollViewWillBeginDragging(*this);
    }
    // Content follows the finger only along the axes it can move in.
    bool horizontal = m_contentSize.width > bounds().width();
    // The offset comes from the start offset minus the total displacement, not from step-by-step
    // deltas. Example: start y 200 and a finger moved down 50 give y 150, then clamped.
    setContentOffset(clampedOffset(
        {horizontal ? m_offsetAtTouchStart.x - dx : contentOffset().x, m_offsetAtTouchStart.y - dy}));
}

void ScrollView::touchesEnded(const std::vector<Touch*>& touches)
{
    if (!m_touchDown)
        return;
    m_touchDown = false;
    // A drag ends with no tap, and the delegate is told the view will not decelerate.
    if (m_dragging) {
        m_dragging = false;
        if (auto* delegate = m_delegate.get())
            delegate->scrollViewDidEndDragging(*this, false);
        return;
    }
    touchDidEnd();
    // The point is in view coordinates, which include the offset, so it is a point in the content.
    if (!touches.empty())
        didTapContent(touches.front()->locationInView(this));
}

void ScrollView::touchesCancelled(const std::vector<Touch*>&)
{
    // Neither a tap nor an end of dragging is reported for a cancelled touch.
    m_touchDown = false;
    m_dragging = false;
    touchDidEnd();
}

} // namespace platform
