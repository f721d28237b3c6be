// One side of a constraint of the layout language: a view, the layout item the platform constraint
// is made on (the view itself or one of its layout guides) and an attribute. Both are held weakly,
// so an attribute kept after its view died simply names nothing. A small value type; main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/LayoutConstraint.h"

#include <cstddef>

namespace platform {
class View;
}

namespace toolkit {

class LYTViewAttribute {
public:
    LYTViewAttribute(platform::View& view, platform::LayoutAttribute);
    LYTViewAttribute(platform::View& view, platform::LayoutItem& item, platform::LayoutAttribute);

    platform::View* view() const { return m_view.get(); }
    platform::LayoutItem* item() const { return m_item.get(); }
    platform::LayoutAttribute layoutAttribute() const { return m_layoutAttribute; }
    bool isSizeAttribute() const;

    // The same view and attribute; the item takes no part.
    bool operator==(const LYTViewAttribute&) const;
    std::size_t hash() const;

private:
    platform::WeakPtr<platform::View> m_view;
    platform::WeakPtr<platform::LayoutItem> m_item;
    platform::LayoutAttribute m_layoutAttribute;
};

} // namespace toolkit

template<> struct std::hash<toolkit::LYTViewAttribute> {
    std::size_t operator()(const toolkit::LYTViewAttribute& attribute) const { return attribute.hash(); }
};
