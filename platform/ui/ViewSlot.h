// Keeps a view that belongs to something other than a view (a controller's root view, a bar button
// item's custom view) and lends it to a view tree: while placed, the superview owns it and the slot
// keeps a weak reference; taken back, the slot owns it again. A slot that dies while its view is
// placed removes the view from the tree. A slot may also borrow a view another tree owns, to move it
// elsewhere and let it go again with forget(). Main thread only.
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class ViewSlot {
public:
    ViewSlot() = default;
    explicit ViewSlot(std::unique_ptr<View> view) { reset(std::move(view)); }
    ViewSlot(const ViewSlot&) = delete;
    ViewSlot& operator=(const ViewSlot&) = delete;
    ~ViewSlot() { reset(nullptr); }

    View* get() const { return m_owned ? m_owned.get() : m_view.get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Replaces the view; a placed old view leaves its tree and is destroyed.
    void reset(std::unique_ptr<View> view)
    {
        if (!m_owned && m_view && m_view->superview())
            m_view->removeFromSuperview();
        m_owned = std::move(view);
        m_view = m_owned.get();
    }

    // Refers to a view that sits in another tree, which keeps owning it until the slot takes it back
    // or places it.
    void borrow(View& view)
    {
        reset(nullptr);
        m_view = &view;
    }
    // Lets go of a view the slot does not own, wherever it sits, without touching it.
    void forget()
    {
        if (!m_owned)
            m_view = nullptr;
    }

    bool isPlaced() const { return !m_owned && m_view; }

    // Puts the view on top of the superview's subviews (moving it if it is already in a tree).
    void placeIn(View& superview)
    {
        if (m_owned) {
            superview.addSubview(std::move(m_owned));
            return;
        }
        // A live view the slot does not own is in a tree, so only placing it inside itself can fail.
        if (m_view)
            MUST(superview.addSubview(*m_view));
    }
    void placeIn(View& superview, size_t index)
    {
        if (!m_owned && m_view && m_view->superview())
            m_owned = m_view->removeFromSuperview();
        if (m_owned)
            superview.insertSubviewAt(std::move(m_owned), std::min(index, superview.subviewCount()));
    }

    // Takes the view back out of its tree.
    void takeBack()
    {
        if (m_owned || !m_view || !m_view->superview())
            return;
        m_owned = m_view->removeFromSuperview();
    }

private:
    std::unique_ptr<View> m_owned;
    WeakPtr<View> m_view;
};

} // namespace platform
