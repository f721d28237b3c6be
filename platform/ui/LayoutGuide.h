// A rectangle that takes part in constraint layout without drawing or receiving touches, such as a
// controller's top and bottom layout guides. Owned by the view it was added to
// (View::addLayoutGuide); its frame is solved in that view's coordinates. Main thread only.
#pragma once

#include "platform/ui/LayoutItem.h"

#include <string>

namespace platform {

class LayoutGuide : public LayoutItem {
public:
    LayoutGuide() = default;
    explicit LayoutGuide(std::string identifier);

    std::string_view className() const override { return "LayoutGuide"; }
    View* viewForLayout() override { return m_owningView; }
    View* owningView() const { return m_owningView; }

    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    // In the owning view's bounds coordinates, as the last layout pass left it.
    const Rect& layoutFrame() const { return m_layoutFrame; }

private:
    friend class View;
    friend class LayoutEngine;

    View* m_owningView{nullptr};
    std::string m_identifier;
    Rect m_layoutFrame;
};

} // namespace platform
