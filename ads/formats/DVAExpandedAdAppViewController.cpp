#include "ads/formats/DVAExpandedAdAppViewController.h"

#include "ads/foundation/DVAViewHelpers.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ImageView.h"

namespace ads {

std::shared_ptr<DVAExpandedAdAppViewController> DVAExpandedAdAppViewController::create(DVAAdView* adView)
{
    // An ad view in no view tree has no place to expand from, nor one to come back to.
    if (!adView || !adView->superview())
        return nullptr;
    return std::shared_ptr<DVAExpandedAdAppViewController>(new DVAExpandedAdAppViewController(*adView));
}

DVAExpandedAdAppViewController::DVAExpandedAdAppViewController(DVAAdView& adView)
    : DVAAdAppViewController(adView)
{
}

DVAExpandedAdAppViewController::~DVAExpandedAdAppViewController()
{
    MAIN_THREAD_ONLY();
    if (auto* placeholder = m_renderedBanner.get())
        (void)placeholder->removeFromSuperview();
    // The banner's ad view never goes with a controller that only borrowed it. Weak references to
    // this controller are dead by now: the ad view's place tells whether it is still shown here.
    auto* adView = this->adView();
    auto* root = viewIfLoaded();
    if (adView && root && adView->superview() == root)
        adView->restoreState();
    if (!adView || !root || adView->superview() != root)
        adViewSlot().forget();
}

void DVAExpandedAdAppViewController::configureView()
{
    MAIN_THREAD_ONLY();
    auto* adView = this->adView();
    auto* superview = adView ? adView->superview() : nullptr;
    // One that left its tree meanwhile belongs to whoever took it: it is not shown here.
    if (!superview)
        adViewSlot().forget();
    if (adView && superview) {
        adView->saveState();
        adView->setViewController(this);
        auto placeholder = std::make_unique<platform::ImageView>(DVASnapshotImageOfView(adView));
        placeholder->setFrame(adView->frame());
        m_renderedBanner = &superview->addSubview(std::move(placeholder));
        adViewSlot().takeBack();
        adView->reset();
    }
    DVAAdAppViewController::configureView();
}

void DVAExpandedAdAppViewController::restoreAdView()
{
    auto* adView = this->adView();
    if (adView && adView->viewController() == this)
        adView->restoreState();
}

void DVAExpandedAdAppViewController::relinquishScreenWithCompletion(Completion completion)
{
    MAIN_THREAD_ONLY();
    restoreAdView();
    DVAAdAppViewController::relinquishScreenWithCompletion(std::move(completion));
}

} // namespace ads
