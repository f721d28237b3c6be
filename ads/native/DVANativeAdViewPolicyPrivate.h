#pragma once

// What the native ad view policy and its parts share inside the library.

#include "platform/ui/View.h"

namespace ads {

// The view's frame in the coordinates of another view of its tree (null: the window's), or its own
// bounds there when it has no superview.
inline platform::Rect DVANativeAdFrameInView(const platform::View& view, const platform::View* destination)
{
    const platform::View* superview = view.superview();
    return superview ? superview->convertRectToView(view.frame(), destination)
                     : view.convertRectToView(view.bounds(), destination);
}

} // namespace ads
