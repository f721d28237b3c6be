#pragma once

// Watches the view whose tap confirms a native ad's unconfirmed click (the custom 1.5-click): a
// confirm button of the publisher's, or one of the ad's own asset views. A view that is no asset
// view gets a tap recogniser that confirms the click; an asset view's taps already reach the ad's
// click path, which confirms. A view belongs to the ad that claimed it last: a claim by another ad's
// monitor makes this one let go.
//
// Owned by its ad, which it holds weakly; the view is held weakly too. Main thread only.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>

namespace ads {

class DVANativeAd;

inline constexpr const char* kDVANativeClickConfirmingViewAssociateNativeAdNotification =
    "DVANativeClickConfirmingViewAssociateNativeAdNotification";

class DVANativeClickConfirmingViewMonitor final : public platform::Weakable {
public:
    explicit DVANativeClickConfirmingViewMonitor(DVANativeAd& nativeAd);
    ~DVANativeClickConfirmingViewMonitor() override;

    platform::View* clickConfirmingView() const { return m_clickConfirmingView.get(); }
    // Nothing when the view is tracked already; another view tracked before is let go.
    void trackClickConfirmingView(platform::View& view);
    void untrackClickConfirmingView();
    // Whether this monitor put a tap recogniser on the tracked view.
    bool addedTapRecognizer() const { return static_cast<bool>(m_singleTap); }

private:
    void handleAssociatedNativeAd(const platform::Notification& notification);

    platform::WeakPtr<DVANativeAd> m_nativeAd;
    // Tells this monitor's claims from other monitors'.
    const int64_t m_identifier;
    platform::WeakPtr<platform::GestureRecognizer> m_singleTap;
    std::unique_ptr<platform::ObserverToken> m_clickConfirmingViewObserver;
    platform::WeakPtr<platform::View> m_clickConfirmingView;
};

} // namespace ads
