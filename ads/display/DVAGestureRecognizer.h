#pragma once

// The ad view's touch-signal recogniser: it sees every touch that lands in the ad view, asks its
// delegate whether to take it (the ad view answers yes and notes that it was touched), and never
// recognises anything itself, so it takes no touch from the page or from other recognisers.
// Owned by the view it is added to; holds its delegate weakly. Main thread only.

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/GestureRecognizer.h"

namespace ads {

class DVAGestureRecognizerDelegate {
public:
    virtual ~DVAGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer&,
                                                     const platform::Touch&) = 0;
};

class DVAGestureRecognizer final : public platform::GestureRecognizer {
public:
    DVAGestureRecognizer();

    void setDelegate(platform::WeakPtr<DVAGestureRecognizerDelegate> delegate) { m_delegate = delegate; }

    void touchBegan(const platform::Touch&) override;

private:
    platform::WeakPtr<DVAGestureRecognizerDelegate> m_delegate;
};

} // namespace ads
