#pragma once

// The controller of an MRAID expand or resize of a banner: it shows the banner's own ad view (the
// page goes on running, no copy is made) full screen, or wherever its presenter puts it, while an
// image of the banner as it was stands in the banner's place. Giving the screen back returns the ad
// view to the banner, with its frame, delegate and view controller.
//
// Shared-owned (create()); made by the click-through opener, alive by itself while on screen. It
// borrows the ad view: the banner's tree owns it except while this controller shows it, and a
// controller that goes with the ad view still in its tree gives it back first. Main thread only.

#include "ads/formats/DVAAdAppViewController.h"

#include <memory>

namespace platform {
class ImageView;
}

namespace ads {

class DVAExpandedAdAppViewController final : public DVAAdAppViewController {
public:
    // Null without an ad view, or for one in no view tree.
    static std::shared_ptr<DVAExpandedAdAppViewController> create(DVAAdView* adView);
    ~DVAExpandedAdAppViewController() override;

    std::string_view className() const override { return "DVAExpandedAdAppViewController"; }

    // The image of the banner in its place while the ad view is away; null before that.
    platform::ImageView* renderedBanner() const { return m_renderedBanner.get(); }

    // The banner's own page has loaded already.
    bool isLoaded() const override { return true; }
    // The banner's ad moves here and back, and never leaves the screen.
    bool keepsSlotAdOnScreen() const override { return true; }
    void relinquishScreenWithCompletion(Completion completion) override;

protected:
    void configureView() override;

private:
    explicit DVAExpandedAdAppViewController(DVAAdView& adView);
    // Puts the ad view back in its saved place while it is still shown here.
    void restoreAdView();

    platform::WeakPtr<platform::ImageView> m_renderedBanner;
};

} // namespace ads
