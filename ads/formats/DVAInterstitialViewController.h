#pragma once

// The controller of an interstitial web ad: the full-screen ad controller over its slot's own ad view.
// It tells the creative when presentation starts ("onSdkImpression"), when it is on screen ("onshow")
// and when it starts to leave ("onhide"), and lets the ad view (and its web view) go once it has left.
// It names the screen for the app's analytics (the app's screen before it, followed by "/Interstitial"
// or "/Rewarded"), keeps a rewarded ad on screen across a short trip to the background, and closes an
// interstitial whose content a split-screen window now crops by more than its ad allows.
//
// Shared-owned (create()); made and kept by its interstitial, and alive by itself while on screen.
// Main thread only.

#include "ads/formats/DVAAdAppViewController.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAInterstitialViewController final : public DVAAdAppViewController {
public:
    // Shows the slot's ad view, which it takes from the slot.
    static std::shared_ptr<DVAInterstitialViewController> create(const std::shared_ptr<DVASlot>& slot);

    std::string_view className() const override { return "DVAInterstitialViewController"; }

    // The slot holds a valid ad.
    bool isLoaded() const override;
    bool presented() const { return m_presented; }

    // Only for a slot with a placement; nothing happens otherwise.
    void presentFromViewController(platform::ViewController* controller, Completion completion) override;
    void relinquishScreenWithCompletion(Completion completion) override;
    // A rewarded ad left for less than "dva:rbv_max_bg_tm_not_dismis_ms" (30 minutes unless set; 0 or
    // less turns the rule off) stays; otherwise the full-screen ad controller's rule.
    bool shouldDismissOnApplicationEnteringForeground() override;
    void viewWillTransitionToSize(const platform::Size&) override;

protected:
    void finishAppearing() override;
    void finishDismissal() override;

private:
    explicit DVAInterstitialViewController(std::unique_ptr<DVAAdView> adView);

    // Whether the slot's owner is an interstitial that shows a rewarded ad.
    bool isRewarded() const;
    void updateBackgroundTimeIntervalSinceBoot();
    void setScreenName();

    bool m_presented{false};
    std::optional<std::string> m_previousScreenName;
    std::optional<std::string> m_previousScreenClass;
    bool m_hasSetScreenName{false};
    // When the app last resigned active, in seconds since boot; 0 for never.
    double m_applicationBackgroundTimeIntervalSinceBoot{0};
    std::unique_ptr<platform::ObserverToken> m_resignActiveObserver;
};

} // namespace ads
