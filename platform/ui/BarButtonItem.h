// An item of a navigation bar: a title or an image with a target-action, or a custom view (the
// app's 40 × 40 buttons). The navigation item that holds it owns it; the bar lends the custom view
// into its tree while the item shows. Main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewSlot.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class BarButtonItem : public Weakable {
public:
    using Action = std::function<void(BarButtonItem&)>;

    explicit BarButtonItem(std::unique_ptr<View> customView);
    BarButtonItem(std::string title, Weakable& target, Action);
    BarButtonItem(std::shared_ptr<const Image>, Weakable& target, Action);

    View* customView() const { return m_customView.get(); }
    const std::string& title() const { return m_title; }
    const std::shared_ptr<const Image>& image() const { return m_image; }

    // Runs the action while its target lives (a custom view handles its own touches).
    void performAction();

    ViewSlot& customViewSlot() { return m_customView; }

private:
    ViewSlot m_customView;
    std::string m_title;
    std::shared_ptr<const Image> m_image;
    WeakPtr<Weakable> m_target;
    Action m_action;
};

} // namespace platform
