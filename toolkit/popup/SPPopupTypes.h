// The popup's show, dismiss, mask and layout values, numbered as callers pass them (any other
// number is accepted and behaves as 0 wherever it is read), and the show parameters. Each is a type
// of its own, so a dismiss type can never be passed as a show type; the system's names of their
// values are usable unqualified.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"

#include <optional>

namespace platform {
class View;
}

namespace toolkit {

enum class SPPopupViewShowType : long {
    SPPopupViewShowTypeNone = 0,
    SPPopupViewShowTypeFadeIn = 1,
    SPPopupViewShowTypeGrowIn = 2,
    SPPopupViewShowTypeShrinkIn = 3,
    SPPopupViewShowTypeSlideInFromTop = 4,
    SPPopupViewShowTypeSlideInFromBottom = 5,
    SPPopupViewShowTypeSlideInFromLeft = 6,
    SPPopupViewShowTypeSlideInFromRight = 7,
    SPPopupViewShowTypeBounceIn = 8,
    SPPopupViewShowTypeBounceInFromTop = 9,
    SPPopupViewShowTypeBounceInFromBottom = 10,
    SPPopupViewShowTypeBounceInFromLeft = 11,
    SPPopupViewShowTypeBounceInFromRight = 12,
};
using enum SPPopupViewShowType;

enum class SPPopupViewDismissType : long {
    SPPopupViewDismissTypeNone = 0,
    SPPopupViewDismissTypeFadeOut = 1,
    SPPopupViewDismissTypeGrowOut = 2,
    SPPopupViewDismissTypeShrinkOut = 3,
    SPPopupViewDismissTypeSlideOutToTop = 4,
    SPPopupViewDismissTypeSlideOutToBottom = 5,
    SPPopupViewDismissTypeSlideOutToLeft = 6,
    SPPopupViewDismissTypeSlideOutToRight = 7,
    SPPopupViewDismissTypeBounceOut = 8,
    SPPopupViewDismissTypeBounceOutToTop = 9,
    SPPopupViewDismissTypeBounceOutToBottom = 10,
    SPPopupViewDismissTypeBounceOutToLeft = 11,
    SPPopupViewDismissTypeBounceOutToRight = 12,
};
using enum SPPopupViewDismissType;

enum class SPPopupViewMaskType : long {
    SPPopupViewMaskTypeNone = 0, // touches pass to the views beneath
    SPPopupViewMaskTypeClear = 1,
    SPPopupViewMaskTypeDimmed = 2,
};
using enum SPPopupViewMaskType;

enum class SPPopupViewHorizontalLayout : long {
    SPPopupViewHorizontalLayoutCustom = 0,
    SPPopupViewHorizontalLayoutLeft = 1,
    SPPopupViewHorizontalLayoutLeftOfCenter = 2,
    SPPopupViewHorizontalLayoutCenter = 3,
    SPPopupViewHorizontalLayoutRightOfCenter = 4,
    SPPopupViewHorizontalLayoutRight = 5,
};
using enum SPPopupViewHorizontalLayout;

enum class SPPopupViewVerticalLayout : long {
    SPPopupViewVerticalLayoutCustom = 0,
    SPPopupViewVerticalLayoutTop = 1,
    SPPopupViewVerticalLayoutAboveCenter = 2,
    SPPopupViewVerticalLayoutCenter = 3,
    SPPopupViewVerticalLayoutBelowCenter = 4,
    SPPopupViewVerticalLayoutBottom = 5,
};
using enum SPPopupViewVerticalLayout;

struct SPPopupViewLayout {
    SPPopupViewHorizontalLayout horizontal{SPPopupViewHorizontalLayoutCenter};
    SPPopupViewVerticalLayout vertical{SPPopupViewVerticalLayoutCenter};
};

// What a show is given; every field is optional.
struct SPPopupShowParameters {
    std::optional<SPPopupViewLayout> layout; // absent: centre and centre
    std::optional<double> duration;          // seconds; above 0 dismisses by itself after that time
    std::optional<platform::Point> center;   // the container's centre; wins over the layout
    platform::WeakPtr<platform::View> view;  // the view whose coordinates `center` is in; none: the popup's
};

} // namespace toolkit
