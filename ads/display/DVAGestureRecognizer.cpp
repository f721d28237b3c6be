/*
 * Configures a recogniser that never cancels the view's touches or blocks other recognisers, and
 * that fails at each touch's start unless a live delegate accepts the touch.
 */
#include "ads/display/DVAGestureRecognizer.h"

namespace ads {

DVAGestureRecognizer::DVAGestureRecognizer()
{
    setCancelsTouchesInView(false);
    setRecognizesSimultaneously(true);
}

void DVAGestureRecognizer::touchBegan(const platform::Touch& touch)
{
    GestureRecognizer::touchBegan(touch);
    auto* delegate = m_delegate.get();
    if (!delegate || !delegate->gestureRecognizerShouldReceiveTouch(*this, touch))
        fail();
}

} // namespace ads
