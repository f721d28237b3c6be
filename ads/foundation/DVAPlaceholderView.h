#pragma once

// A one-point, nearly invisible view that keeps itself at the back of the main window, so the SDK
// has a place inside a window for the views that only work in one (the web-view pinger, ad views,
// the interstitial's owner, the device's volume view). Whenever a window becomes key, and whenever
// it finds itself out of every window, it moves to the back of the main window. It never takes
// touches.
//
// Ownership: in a tree it belongs to that tree like any view; made, or left, in no tree, the
// process keeps it until it can move into the main window. A window that is destroyed takes the
// placeholder with it (a view dies with its window), so DVAApplication::placeholderView() makes a
// new one when the old one is gone. Everyone else refers to it with a WeakPtr. Main thread only.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

#include <memory>

namespace ads {

class DVAPlaceholderView : public platform::View {
    struct PrivateTag {};

public:
    // A placeholder in no tree, kept by the process, not yet moved anywhere.
    static DVAPlaceholderView& create(const platform::Rect& frame);

    DVAPlaceholderView(PrivateTag, const platform::Rect& frame);
    ~DVAPlaceholderView() override;

    std::string_view className() const override { return "DVAPlaceholderView"; }

    // Goes to index 0 of DVAApplication's main window; stays where it is when there is none.
    void moveToMainWindow();

    void didMoveToWindow() override;
    platform::View* hitTest(const platform::Point&) override { return nullptr; }

private:
    std::unique_ptr<platform::ObserverToken> m_keyWindowObserver;
    bool m_isMoving{false};
};

} // namespace ads
