#include "ads/formats/DVAInterstitialViewController.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVAInterstitialViewController>
DVAInterstitialViewController::create(const std::shared_ptr<DVASlot>& slot)
{
    MAIN_THREAD_ONLY();
    std::unique_ptr<DVAAdView> adView;
    if (slot) {
        if (auto placed = slot->takeAdViewForPlacement())
            adView.reset(static_cast<DVAAdView*>(placed.release()));
    }
    std::shared_ptr<DVAInterstitialViewController> controller(
        new DVAInterstitialViewController(std::move(adView)));
    controller->setSlot(slot);
    if (auto* ownAdView = controller->adView())
        ownAdView->setViewController(controller.get());
    return controller;
}

DVAInterstitialViewController::DVAInterstitialViewController(std::unique_ptr<DVAAdView> adView)
    : DVAAdAppViewController(std::move(adView))
{
}

bool DVAInterstitialViewController::isLoaded() const
{
    auto slot = this->slot();
    return slot && slot->state() == DVASlotState::ValidAd;
}

void DVAInterstitialViewController::presentFromViewController(platform::ViewController* controller,
                                                              Completion completion)
{
    MAIN_THREAD_ONLY();
    auto slot = this->slot();
    if (!slot || !slot->hasPlacement())
        return;
    m_presented = true;
    if (auto* adView = this->adView())
        adView->dispatchSDKEventParameters("onSdkImpression", std::nullopt);
    DVAAdAppViewController::presentFromViewController(controller, std::move(completion));
}

void DVAInterstitialViewController::finishAppearing()
{
    MAIN_THREAD_ONLY();
    DVAAdAppViewController::finishAppearing();
    if (auto* adView = this->adView()) {
        adView->dispatchSDKEventParameters("onshow", std::nullopt);
        DVAAdURLStash::sharedInstance().adViewDidFinishLayout(*adView);
    }
}

void DVAInterstitialViewController::relinquishScreenWithCompletion(Completion completion)
{
    MAIN_THREAD_ONLY();
    if (auto* adView = this->adView())
        adView->dispatchSDKEventParameters("onhide", std::nullopt);
    DVAAdAppViewController::relinquishScreenWithCompletion(std::move(completion));
}

void DVAInterstitialViewController::finishDismissal()
{
    MAIN_THREAD_ONLY();
    DVAAdAppViewController::finishDismissal();
    // A closed interstitial is never shown again: its page and web view go now.
    releaseAdView();
}

} // namespace ads
