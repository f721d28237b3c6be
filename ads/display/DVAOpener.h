#pragma once

// The click-through opener of one ad view as the display surface uses it: the ad-view delegate owns
// one per ad (handed to it when it is made) and prepares it before each decision; the formats
// library's opener does the opening (composers, other apps, the browser, and every opening a dmsg
// handler asks for). DVAOpenerSlot is what the delegate needs of the ad's slot to tell a click from a
// load, beside what the handlers need of it. Main thread only; the opener holds its view controller,
// ad view and slot weakly.

#include "ads/core/DVADMSGOpener.h"
#include "ads/core/DVADMSGSlot.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAdView;

class DVAOpenerSlot : public DVADMSGSlot {
public:
    virtual ~DVAOpenerSlot() = default;
    virtual DVASlotState state() const = 0;
    // When the slot's last ad finished loading, on the SDK's monotonic millisecond clock.
    virtual uint64_t timeLastLoaded() const = 0;
};

class DVAOpener : public DVADMSGOpener {
public:
    const std::optional<platform::URLRequest>& navigationRequest() const { return m_navigationRequest; }
    void setNavigationRequest(std::optional<platform::URLRequest> request)
    {
        m_navigationRequest = std::move(request);
    }
    platform::ViewController* viewController() const override { return m_viewController.get(); }
    void setViewController(platform::WeakPtr<platform::ViewController> controller)
    {
        m_viewController = controller;
    }
    DVAAdView* adView() const { return m_adView.get(); }
    void setAdView(platform::WeakPtr<DVAAdView> adView) { m_adView = adView; }
    DVAOpenerSlot* slot() const { return m_slot.get(); }
    void setSlot(platform::WeakPtr<DVAOpenerSlot> slot) { m_slot = slot; }

    // DVADMSGOpener.
    DVADMSGSlot* DMSGSlot() const override { return m_slot.get(); }
    DVADMSGAdView* DMSGAdView() const override;
    bool adWasTouched() const override;
    bool allowsURL(const platform::URL&) const override;
    const std::optional<platform::URL>& referringURL() const { return m_referringURL; }
    void setReferringURL(std::optional<platform::URL> url) { m_referringURL = std::move(url); }

    // What the ad's script panels (alert, confirm, prompt) need: the controller to present from, the
    // gate every open action passes, and a presentation inside a full-screen session of the slot. The
    // defaults, with no concrete opener, let no panel open.
    virtual platform::ViewController* topViewController() const { return nullptr; }
    virtual bool shouldPerformOpenAction() const { return false; }
    virtual void
    presentViewControllerThroughOverlayFromViewController(std::unique_ptr<platform::ViewController>,
                                                          platform::ViewController& presenter);

    // Each is called only for an address mayOpenURL allows.
    virtual void openEmailComposer(const platform::URL&) = 0;
    virtual void openSmsComposer(const platform::URL&) = 0;

private:
    std::optional<platform::URLRequest> m_navigationRequest;
    platform::WeakPtr<platform::ViewController> m_viewController;
    platform::WeakPtr<DVAAdView> m_adView;
    platform::WeakPtr<DVAOpenerSlot> m_slot;
    std::optional<platform::URL> m_referringURL;
};

// Whether ad content may open the address outside the app: http, https, mailto, sms and the schemes
// the app declares it opens ("LSApplicationQueriesSchemes"); never file, javascript, data or about.
bool DVAOpenerAllowsURL(const platform::URL&);

} // namespace ads
