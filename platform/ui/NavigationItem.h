// What a controller shows in a navigation bar while it is on top: a title or title view and the
// left and right bar button items. Owned by its view controller; the navigation bar reads it and
// is told when it changes. Main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/BarButtonItem.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class NavigationItem : public Weakable {
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string);

    View* titleView() const { return m_titleView.get(); }
    void setTitleView(std::unique_ptr<View>);
    ViewSlot& titleViewSlot() { return m_titleView; }

    BarButtonItem* leftBarButtonItem() const { return m_left.get(); }
    void setLeftBarButtonItem(std::unique_ptr<BarButtonItem>);
    BarButtonItem* rightBarButtonItem() const { return m_right.get(); }
    void setRightBarButtonItem(std::unique_ptr<BarButtonItem>);

    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool);

    // The bar showing this item redraws itself when it changes.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed();

    std::string m_title;
    ViewSlot m_titleView;
    std::unique_ptr<BarButtonItem> m_left;
    std::unique_ptr<BarButtonItem> m_right;
    bool m_hidesBackButton{false};
    std::function<void()> m_changed;
};

} // namespace platform
