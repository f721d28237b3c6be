/*
 * Adds SDK state events to the base full-screen controller's lifecycle, both for its own ad view
 * and for the banner of the slot it is attached to. Each override runs the base class step first,
 * then dispatches: visibility on appear and disappear, a ready event and "expanded" when appearing
 * finishes, and "default" to the banner when dismissal finishes. The banner is looked up through
 * slot() on each call, so without a slot only the controller's own page hears anything.
 */
#include "ads/formats/DVASupplementalAdAppViewController.h"

#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

platform::Dictionary stateParameters(const char* state)
{
    return platform::Dictionary{{"state", state}};
}

} // namespace

// Built with new because the constructor is private, which std::make_shared cannot reach.
std::shared_ptr<DVASupplementalAdAppViewController>
DVASupplementalAdAppViewController::create(std::unique_ptr<DVAAdView> adView)
{
    return std::shared_ptr<DVASupplementalAdAppViewController>(
        new DVASupplementalAdAppViewController(std::move(adView)));
}

DVASupplementalAdAppViewController::DVASupplementalAdAppViewController(std::unique_ptr<DVAAdView> adView)
    : DVAAdAppViewController(std::move(adView))
{
}

// Null when there is no slot, when the slot has no ad view, or when fromDMSGAdView finds no
// DVAAdView for it.
DVAAdView* DVASupplementalAdAppViewController::bannerAdView() const
{
    auto slot = this->slot();
    auto* adView = slot ? slot->adView() : nullptr;
    return adView ? DVAAdView::fromDMSGAdView(&adView->DMSGAdView()) : nullptr;
}

void DVASupplementalAdAppViewController::finishAppearing()
{
    MAIN_THREAD_ONLY();
    DVAAdAppViewController::finishAppearing();
    if (auto* own = adView()) {
        own->dispatchSDKEventParameters("onReadyEventReceived",
                                        platform::Dictionary{{"js", DVARequest::sdkVersion()}});
        own->dispatchSDKEventParameters("onStateChanged", stateParameters("expanded"));
    }
    if (auto* banner = bannerAdView())
        banner->dispatchSDKEventParameters("onStateChanged", stateParameters("expanded"));
}

void DVASupplementalAdAppViewController::finishDismissal()
{
    MAIN_THREAD_ONLY();
    // The dismissal finishes once, though both its end and the view's disappearance report it.
    bool wasOnScreen = intermission() != nullptr;
    DVAAdAppViewController::finishDismissal();
    if (!wasOnScreen)
        return;
    if (auto* banner = bannerAdView())
        banner->dispatchSDKEventParameters("onStateChanged", stateParameters("default"));
}

void DVASupplementalAdAppViewController::viewDidAppear(bool animated)
{
    MAIN_THREAD_ONLY();
    DVAAdAppViewController::viewDidAppear(animated);
    if (auto* own = adView())
        own->dispatchSDKEventParameters("onAdVisibilityChanged", platform::Dictionary{{"visible", "1"}});
}

void DVASupplementalAdAppViewController::viewDidDisappear(bool animated)
{
    MAIN_THREAD_ONLY();
    DVAAdAppViewController::viewDidDisappear(animated);
    if (auto* own = adView())
        own->dispatchSDKEventParameters("onAdVisibilityChanged", platform::Dictionary{{"visible", "0"}});
}

} // namespace ads
