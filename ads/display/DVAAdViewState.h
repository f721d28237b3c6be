#pragma once

// One saved place of an ad view: where it sat in the view tree and who it answered to, kept while a
// full-screen presenter or the video player borrows it. Every link is weak: a superview or delegate
// that goes away meanwhile is simply not restored. Main thread only.

#include "ads/display/DVAAdViewEventDelegate.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ads {

struct DVAAdViewState {
    platform::Rect frame;
    platform::WeakPtr<platform::View> superview;
    platform::AutoresizingMask autoresizingMask{platform::AutoresizingMask::None};
    platform::WeakPtr<DVAAdViewEventDelegate> delegate;
    platform::WeakPtr<platform::ViewController> viewController;
};

} // namespace ads
