// A view that shows a larger content area through its bounds: content size, offset (the bounds'
// origin) and insets, dragging with a touch, the mouse wheel from the window host, and scroll to
// top. Content size, offset and inset are observable by key ("contentSize", "contentOffset",
// "contentInset", boxed geometry values). The delegate is held weakly. Main thread only.
#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidScrollToTop(ScrollView&) {}

protected:
    virtual ~ScrollViewDelegate() = default;
};

class ScrollView : public View, public KeyValueObservable {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);

    std::string_view className() const override { return "ScrollView"; }

    const Size& contentSize() const { return m_contentSize; }
    void setContentSize(const Size&); // non-finite or negative sizes are ignored
    Point contentOffset() const { return bounds().origin; }
    // Animated moves land at once and report the scroll like unanimated ones.
    void setContentOffset(const Point&, bool animated = false);
    const EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets&);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool isDragging() const { return m_dragging; }

    ScrollViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(WeakPtr<ScrollViewDelegate> delegate) { m_delegate = delegate; }

    // Offsets the content may take: from minus the top/left inset to the far end plus its inset.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Moves by a wheel or drag amount, kept within the offsets above.
    void scrollBy(double dx, double dy);
    void scrollToTop();
    void scrollRectToVisible(const Rect&, bool animated);

    void touchesBegan(const std::vector<Touch*>&) override;
    void touchesMoved(const std::vector<Touch*>&) override;
    void touchesEnded(const std::vector<Touch*>&) override;
    void touchesCancelled(const std::vector<Touch*>&) override;

protected:
    // A touch that went down and up without dragging, at a point in the content.
    virtual void didTapContent(const Point&) {}
    // The offset changed; lists bring in the rows that came into view.
    virtual void contentOffsetDidChange() {}
    virtual void touchDidBegin(const Point&) {}
    virtual void touchDidEnd() {}

private:
    void registerProperties();
    Point clampedOffset(const Point&) const;

    Size m_contentSize;
    EdgeInsets m_contentInset;
    bool m_scrollEnabled{true};
    bool m_bounces{true};
    bool m_showsVerticalIndicator{true};
    bool m_showsHorizontalIndicator{true};
    bool m_scrollsToTop{true};
    bool m_dragging{false};
    bool m_touchDown{false};
    Point m_touchStart;
    Point m_offsetAtTouchStart;
    WeakPtr<ScrollViewDelegate> m_delegate;
};

} // namespace platform
