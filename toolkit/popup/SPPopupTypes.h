// The popup's show, dismiss, mask and layout values, numbered as callers pass them (any other
// number is accepted and behaves as 0 wherever it is read), and the show parameters.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/WeakPtr.h"

#include <optional>

namespace platform {
class View;
}

namespace toolkit {

using SPPopupViewShowType = long;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeNone = 0;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeFadeIn = 1;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeGrowIn = 2;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeShrinkIn = 3;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeSlideInFromTop = 4;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeSlideInFromBottom = 5;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeSlideInFromLeft = 6;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeSlideInFromRight = 7;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeBounceIn = 8;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeBounceInFromTop = 9;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeBounceInFromBottom = 10;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeBounceInFromLeft = 11;
inline constexpr SPPopupViewShowType SPPopupViewShowTypeBounceInFromRight = 12;

using SPPopupViewDismissType = long;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeNone = 0;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeFadeOut = 1;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeGrowOut = 2;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeShrinkOut = 3;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeSlideOutToTop = 4;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeSlideOutToBottom = 5;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeSlideOutToLeft = 6;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeSlideOutToRight = 7;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeBounceOut = 8;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeBounceOutToTop = 9;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeBounceOutToBottom = 10;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeBounceOutToLeft = 11;
inline constexpr SPPopupViewDismissType SPPopupViewDismissTypeBounceOutToRight = 12;

using SPPopupViewMaskType = long;
inline constexpr SPPopupViewMaskType SPPopupViewMaskTypeNone = 0; // touches pass to the views beneath
inline constexpr SPPopupViewMaskType SPPopupViewMaskTypeClear = 1;
inline constexpr SPPopupViewMaskType SPPopupViewMaskTypeDimmed = 2;

using SPPopupViewHorizontalLayout = long;
inline constexpr SPPopupViewHorizontalLayout SPPopupViewHorizontalLayoutCustom = 0;
inline constexpr SPPopupViewHorizontalLayout SPPopupViewHorizontalLayoutLeft = 1;
inline constexpr SPPopupViewHorizontalLayout SPPopupViewHorizontalLayoutLeftOfCenter = 2;
inline constexpr SPPopupViewHorizontalLayout SPPopupViewHorizontalLayoutCenter = 3;
inline constexpr SPPopupViewHorizontalLayout SPPopupViewHorizontalLayoutRightOfCenter = 4;
inline constexpr SPPopupViewHorizontalLayout SPPopupViewHorizontalLayoutRight = 5;

using SPPopupViewVerticalLayout = long;
inline constexpr SPPopupViewVerticalLayout SPPopupViewVerticalLayoutCustom = 0;
inline constexpr SPPopupViewVerticalLayout SPPopupViewVerticalLayoutTop = 1;
inline constexpr SPPopupViewVerticalLayout SPPopupViewVerticalLayoutAboveCenter = 2;
inline constexpr SPPopupViewVerticalLayout SPPopupViewVerticalLayoutCenter = 3;
inline constexpr SPPopupViewVerticalLayout SPPopupViewVerticalLayoutBelowCenter = 4;
inline constexpr SPPopupViewVerticalLayout SPPopupViewVerticalLayoutBottom = 5;

struct SPPopupViewLayout {
    SPPopupViewHorizontalLayout horizontal { SPPopupViewHorizontalLayoutCenter };
    SPPopupViewVerticalLayout vertical { SPPopupViewVerticalLayoutCenter };
};

// What a show is given; every field is optional.
struct SPPopupShowParameters {
    std::optional<SPPopupViewLayout> layout; // absent: centre and centre
    std::optional<double> duration; // seconds; above 0 dismisses by itself after that time
    std::optional<platform::Point> center; // the container's centre; wins over the layout
    platform::WeakPtr<platform::View> view; // the view whose coordinates `center` is in; none: the popup's
};

}
