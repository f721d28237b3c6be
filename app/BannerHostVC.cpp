#include "app/BannerHostVC.h"

#include "app/Configuration.h"
#include "app/Console.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutGuide.h"

namespace app {

bool BannerHostVC::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    if (property != "bannerHeight")
        return BaseVC::setOutlet(property, value);
    m_bannerHeight = value.constraint;
    return true;
}

bool BannerHostVC::isUncoveredByDismissal() const
{
    auto* presented = presentedViewController();
    return presented && presented->isBeingDismissed();
}

void BannerHostVC::loadBanner()
{
    if (isUncoveredByDismissal())
        return;
    auto banner = std::make_unique<ads::DVABannerView>(ads::kDVAAdSizeSmartBannerPortrait);
    banner->setFrame({0, 0, ScreenSize::width(), 60});
    banner->setAdUnitID(bannerAdUnitID());
    banner->setDelegate(this);
    banner->setRootViewController(this);
    // Screen readers name the strip by it, and the scripted tour waits for it.
    banner->setAccessibilityLabel("Advertisement");
    auto& loading = *banner;
    if (auto* previous = ads())
        previous->setDelegate(nullptr);
    // Replacing the slot's banner takes the previous one out of the view with its constraints.
    m_ads.reset(std::move(banner));
    loading.loadRequest(ads::DVARequest());
}

void BannerHostVC::setStripHeight(double height)
{
    if (auto constraint = m_bannerHeight.lock())
        MUST(constraint->setConstant(height));
}

void BannerHostVC::adViewDidReceiveAd(ads::DVABannerView& banner)
{
    setStripHeight(60);
    banner.setNeedsLayout();
    addBannerToView(banner);
    printLine("adViewDidReceiveAd");
}

void BannerHostVC::adViewDidFailToReceiveAdWithError(ads::DVABannerView&, const platform::Error& error)
{
    setStripHeight(0);
    printLine("adView:didFailToReceiveAdWithError: " + error.localizedDescription());
}

void BannerHostVC::adViewWillPresentScreen(ads::DVABannerView& banner)
{
    setStripHeight(60);
    banner.setNeedsLayout();
}

void BannerHostVC::adViewWillLeaveApplication(ads::DVABannerView&)
{
    setStripHeight(0);
    printLine("adViewWillLeaveApplication");
}

void BannerHostVC::addBannerToView(ads::DVABannerView& banner)
{
    // Only this appearance's banner reports here (earlier ones lost their delegate).
    if (&banner != ads())
        return;
    auto& root = view();
    // A banner already shown that receives its next ad comes to the front; its constraints stay.
    if (m_ads.isPlaced()) {
        root.bringSubviewToFront(banner);
        return;
    }
    banner.setTranslatesAutoresizingMaskIntoConstraints(false);
    m_ads.placeIn(root);
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    // The banner was just placed in the root view, so both constraints are valid there.
    MUST(root.addConstraint(
        MUST(LayoutConstraint::create(banner, LayoutAttribute::Bottom, LayoutRelation::Equal,
                                      &bottomLayoutGuide(), LayoutAttribute::Top, 1.0, -5))));
    MUST(root.addConstraint(MUST(LayoutConstraint::create(
        banner, LayoutAttribute::CenterX, LayoutRelation::Equal, &root, LayoutAttribute::CenterX, 1.0, 0))));
}

} // namespace app
