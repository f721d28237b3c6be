#pragma once

#include "ads/formats/DVABannerView.h"
#include "app/BaseVC.h"
#include "platform/ui/ViewSlot.h"

#include <memory>

namespace platform {
class LayoutConstraint;
}

namespace app {

// A screen with a banner strip at the bottom (the home screen and the phrase list). Each appearance
// makes and loads a fresh banner; it joins the view only when its first ad arrives, 5 points above the
// bottom layout guide and centred, and the strip (the "bannerHeight" constraint) opens to 60 points
// while an ad shows and closes to 0 when there is none. The banner it replaces leaves the view and
// stops reporting here, so banners and their constraints never pile up. A full-screen presentation
// closing over the screen (an interstitial, an expanded ad, the in-app browser) is no new appearance:
// the banner stays as it was, as the banner's own full-screen session expects. Owned by its container;
// main thread only.
class BannerHostVC : public BaseVC, public ads::DVABannerViewDelegate {
public:
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    // The banner of the latest appearance.
    ads::DVABannerView* ads() const { return static_cast<ads::DVABannerView*>(m_ads.get()); }
    platform::LayoutConstraint* bannerHeight() const { return m_bannerHeight.lock().get(); }

    void adViewDidReceiveAd(ads::DVABannerView&) override;
    void adViewDidFailToReceiveAdWithError(ads::DVABannerView&, const platform::Error&) override;
    void adViewWillPresentScreen(ads::DVABannerView&) override;
    void adViewWillLeaveApplication(ads::DVABannerView&) override;

protected:
    // Makes, configures and loads this appearance's banner; nothing when the screen is only uncovered
    // by a presentation over it closing.
    void loadBanner();

private:
    bool isUncoveredByDismissal() const;
    void setStripHeight(double);
    void addBannerToView(ads::DVABannerView&);

    platform::ViewSlot m_ads;
    std::weak_ptr<platform::LayoutConstraint> m_bannerHeight;
};

} // namespace app
