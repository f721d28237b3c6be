/*
 * Holds at most one AdChoices content view, weakly, centred inside this view.
 */
#include "ads/native/DVAAdChoicesView.h"

#include "ads/foundation/DVAViewConstraints.h"
#include "platform/runloop/MainThread.h"

namespace ads {

void DVAAdChoicesView::setAdChoicesContentView(platform::ViewSlot* contentView)
{
    MAIN_THREAD_ONLY();
    platform::View* view = contentView ? contentView->get() : nullptr;
    // Setting the view that is already held does no work.
    if (view == m_adChoicesContentView.get())
        return;
    // The old view is detached only while it is still a subview here; if its slot has already
    // moved it, it is left alone.
    if (auto* old = m_adChoicesContentView.get(); old && old->superview() == this)
        old->removeFromSuperview();
    m_adChoicesContentView = view;
    if (view) {
        contentView->placeIn(*this);
        DVACenterViewInSuperview(view);
    }
    // The intrinsic size follows the content view, so it must be recomputed.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

platform::Size DVAAdChoicesView::intrinsicContentSize() const
{
    auto* view = m_adChoicesContentView.get();
    if (!view)
        return platform::View::intrinsicContentSize();
    return view->intrinsicContentSize();
}

} // namespace ads
