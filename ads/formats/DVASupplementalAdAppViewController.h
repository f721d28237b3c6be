#pragma once

// The controller of an MRAID two-part expand: a second ad view, opened from a banner's ad, shown full
// screen. It tells its own page that it is ready, expanded and (in)visible, and tells the banner's
// page that its ad is expanded while it shows and back to default once it has gone.
//
// Shared-owned (create()); made by the click-through opener, alive by itself while on screen. Main
// thread only.

#include "ads/formats/DVAAdAppViewController.h"

#include <memory>

namespace ads {

class DVASupplementalAdAppViewController final : public DVAAdAppViewController {
public:
    // Shows `adView`, or one of its own.
    static std::shared_ptr<DVASupplementalAdAppViewController>
    create(std::unique_ptr<DVAAdView> adView = nullptr);

    std::string_view className() const override { return "DVASupplementalAdAppViewController"; }

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    void finishAppearing() override;
    void finishDismissal() override;

private:
    explicit DVASupplementalAdAppViewController(std::unique_ptr<DVAAdView> adView);
    // The slot's own ad view: the banner whose ad opened this one.
    DVAAdView* bannerAdView() const;
};

} // namespace ads
