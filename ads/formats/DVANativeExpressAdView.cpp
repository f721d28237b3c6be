/*
 * Implements the retired native express format as a view that fails every load. The constructors
 * fill in the frame and ad size by calling one another. loadRequest() schedules a single no-fill
 * failure on the main queue after a server-set delay, bounded by callbackDelay(). The failure
 * reaches the delegate only if both the view and the delegate still exist by then.
 */
#include "ads/formats/DVANativeExpressAdView.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <chrono>

namespace ads {

namespace {

constexpr double kDefaultCallbackDelaySeconds = 5.0;

// The server may send anything: a delay that is not a finite number counts as none, and one beyond a
// day as a day, so a load always ends.
std::chrono::milliseconds callbackDelay()
{
    double seconds = DVASettingsDouble("native_express_callback_delay", kDefaultCallbackDelaySeconds);
    // !(x > 0) is true for zero, negatives and NaN alike, so all three give no delay.
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    constexpr double kOneDaySeconds = 24 * 60 * 60;
    // The value is capped at 86400 s before scaling, so the milliseconds fit in int64. For
    // example, 1.5 s gives 1500 ms, and 1e300 gives 86400000 ms.
    return std::chrono::milliseconds(static_cast<int64_t>(std::min(seconds, kOneDaySeconds) * 1000));
}

} // namespace

DVANativeExpressAdView::DVANativeExpressAdView(const platform::Rect& frame, const DVAAdSize& adSize)
    : platform::View(frame), m_adSize(adSize)
{
}

DVANativeExpressAdView::DVANativeExpressAdView(const platform::Rect& frame)
    : DVANativeExpressAdView(frame, DVAMakeAdSizeFromCGSize(frame.size))
{
}

DVANativeExpressAdView::DVANativeExpressAdView(const DVAAdSize& adSize)
    : DVANativeExpressAdView(platform::Rect(), adSize)
{
}

DVANativeExpressAdView::DVANativeExpressAdView(const DVAAdSize& adSize, const platform::Point& origin)
    : DVANativeExpressAdView(adSize)
{
    // Only the origin changes; the size stays whatever the frame already has.
    setFrame({origin, frame().size});
}

void DVANativeExpressAdView::loadRequest(const DVARequest&)
{
    MAIN_THREAD_ONLY();
    // A view destroyed during the delay gets no callback; each call schedules its own separate
    // failure.
    platform::WeakPtr<DVANativeExpressAdView> weakThis(this);
    platform::DispatchQueue::main().asyncAfter(callbackDelay(), [weakThis] {
        if (!weakThis)
            return;
        // With no delegate set, the failure is dropped.
        if (auto* delegate = weakThis->delegate())
            delegate->nativeExpressAdViewDidFailToReceiveAdWithError(
                *weakThis, DVARequestErrorWithDescription(kDVAErrorNoFill, kDeprecationMessage));
    });
}

} // namespace ads
