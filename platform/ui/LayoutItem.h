// Anything a layout constraint can relate: a view or a layout guide. Owned by one
// std::unique_ptr (a view by its superview or controller, a guide by its view); constraints refer
// to items weakly. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"

#include <string_view>

namespace platform {

class View;

class LayoutItem : public Weakable {
public:
    LayoutItem() = default;
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;
    virtual ~LayoutItem() = default;

    // The class name shown in constraint descriptions and logs.
    virtual std::string_view className() const = 0;

    // The view whose coordinate space the item lives in: a view itself; a guide's owning view.
    virtual View* viewForLayout() = 0;
    const View* viewForLayout() const { return const_cast<LayoutItem*>(this)->viewForLayout(); }
};

} // namespace platform
