#pragma once

// The controller of an interstitial web ad: the full-screen ad controller over its slot's own ad view.
// It tells the creative when presentation starts ("onSdkImpression"), when it is on screen ("onshow")
// and when it starts to leave ("onhide"), and lets the ad view (and its web view) go once it has left.
//
// Shared-owned (create()); made and kept by its interstitial, and alive by itself while on screen.
// Main thread only.

#include "ads/formats/DVAAdAppViewController.h"

#include <memory>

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

protected:
    void finishAppearing() override;
    void finishDismissal() override;

private:
    explicit DVAInterstitialViewController(std::unique_ptr<DVAAdView> adView);

    bool m_presented{false};
};

} // namespace ads
