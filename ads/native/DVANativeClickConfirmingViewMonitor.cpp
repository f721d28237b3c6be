/*
 * Tracks one click-confirming view per monitor, so that a tap on it confirms the ad's waiting
 * click. Tracking a view first lets go of the previous one, then posts a claim tagged with this
 * monitor's identifier, adds a tap recogniser unless the ad's view policy already tracks the view,
 * and listens for later claims on the same view. A claim from any other identifier makes the
 * monitor let go; letting go removes the recogniser and the subscription, and the destructor lets
 * go too.
 */
#include "ads/native/DVANativeClickConfirmingViewMonitor.h"

#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

int64_t nextIdentifier()
{
    static int64_t s_lastIdentifier = 0;
    // Identifiers run 1, 2, 3… in construction order and are never reused within the process.
    return ++s_lastIdentifier;
}

} // namespace

DVANativeClickConfirmingViewMonitor::DVANativeClickConfirmingViewMonitor(DVANativeAd& nativeAd)
    : m_nativeAd(&nativeAd), m_identifier(nextIdentifier())
{
}

DVANativeClickConfirmingViewMonitor::~DVANativeClickConfirmingViewMonitor()
{
    // Removing the recogniser and the observer here keeps either from calling back into a
    // destroyed monitor.
    untrackClickConfirmingView();
}

void DVANativeClickConfirmingViewMonitor::trackClickConfirmingView(platform::View& view)
{
    MAIN_THREAD_ONLY();
    // Returning early keeps a repeated registration from adding a second recogniser or posting
    // another claim.
    if (m_clickConfirmingView.get() == &view)
        return;
    untrackClickConfirmingView();
    // Whoever tracked the view before lets go of it; this monitor does not hear its own claim.
    platform::NotificationCenter::defaultCenter().post(
        kDVANativeClickConfirmingViewAssociateNativeAdNotification, &view, {{"native_ad", m_identifier}});
    m_clickConfirmingView = &view;
    auto* ad = m_nativeAd.get();
    auto policy = ad ? ad->nativeAdViewPolicy() : nullptr;
    // With no ad, no policy, or a view the policy doesn't track, the monitor adds its own
    // recogniser. An asset view gets its taps through the ad's click path instead, so m_singleTap
    // stays null and addedTapRecognizer() is false.
    if (!policy || !policy->isViewTracked(&view)) {
        view.setUserInteractionEnabled(true);
        auto singleTap = std::make_shared<platform::TapGestureRecognizer>();
        singleTap->addTarget(*this, [weakSelf = platform::WeakPtr<DVANativeClickConfirmingViewMonitor>(this)](
                                        platform::GestureRecognizer& recognizer) {
            auto* self = weakSelf.get();
            auto* nativeAd = self ? self->m_nativeAd.get() : nullptr;
            // Only a recognised tap confirms, and nothing happens once the monitor or its ad is
            // gone.
            if (nativeAd && recognizer.state() == platform::GestureRecognizerState::Recognized)
                nativeAd->confirmClick();
        });
        // The recogniser shares touches with other recognisers on this same view only while that
        // view is still alive.
        singleTap->setShouldRecognizeSimultaneouslyWith(
            [weakView = m_clickConfirmingView, tracked = &view](platform::GestureRecognizer& other) {
                return weakView.get() == tracked && other.view() == tracked;
            });
        // The view receives the recogniser, and the monitor keeps only a weak reference to it.
        m_singleTap = singleTap.get();
        platform::addGestureRecognizer(view, std::move(singleTap));
    }
    m_clickConfirmingViewObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVANativeClickConfirmingViewAssociateNativeAdNotification, &view,
        [weakSelf = platform::WeakPtr<DVANativeClickConfirmingViewMonitor>(this)](const auto& notification) {
            if (auto* self = weakSelf.get())
                self->handleAssociatedNativeAd(notification);
        });
}

void DVANativeClickConfirmingViewMonitor::untrackClickConfirmingView()
{
    MAIN_THREAD_ONLY();
    auto* view = m_clickConfirmingView.get();
    auto* recognizer = m_singleTap.get();
    // The recogniser is removed only while it still sits on the tracked view; otherwise only the
    // references are cleared.
    if (view && recognizer && recognizer->view() == view)
        platform::removeGestureRecognizer(*view, *recognizer);
    m_singleTap = nullptr;
    m_clickConfirmingView = nullptr;
    m_clickConfirmingViewObserver.reset();
}

void DVANativeClickConfirmingViewMonitor::handleAssociatedNativeAd(const platform::Notification& notification)
{
    const platform::Value* claimant = notification.userInfo.get("native_ad");
    // A notification without "native_ad", or one carrying this monitor's own identifier, is
    // ignored.
    if (claimant && claimant->integerValue() != m_identifier)
        untrackClickConfirmingView();
}

} // namespace ads
