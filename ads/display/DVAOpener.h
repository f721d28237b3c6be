#pragma once

// The click-through opener of one ad view as the display surface uses it: the ad-view delegate owns
// one per ad (made by the registered DVAOpenerMaker) and prepares it before each decision; the
// formats library's opener does the opening (composers, other apps, the browser, and every opening a
// dmsg handler asks for). DVAOpenerSlot is what the delegate and the opener need of the ad's slot to
// tell a click from a load and to record it, beside what the handlers need of it. An opening the page
// tries before the user's touch is refused and, when the ad's auto-click protection is on, reported
// to it. Main thread only; the opener holds its view controller, ad view and slot weakly.

#include "ads/core/DVADMSGOpener.h"
#include "ads/core/DVADMSGSlot.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "ads/loading/DVAAutoClickProtection.h"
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
    // A click that opened something: the ad's click pings and the owner's report.
    virtual void pingClickURLs() = 0;
    // A click that leaves the app, before and after it is counted as such.
    virtual void adWillLeaveApplication() = 0;
    virtual void willLeaveAppDueToClick() = 0;
    // The statistics of the ad shown; null while there is none.
    virtual std::shared_ptr<DVAStatisticDictionary> adStatistics() const = 0;
    // The slot itself, for what takes the screen on its behalf; null once it has gone.
    virtual std::shared_ptr<DVASlot> slot() const = 0;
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
    const platform::WeakPtr<DVAOpenerSlot>& weakSlot() const { return m_slot; }
    void setSlot(platform::WeakPtr<DVAOpenerSlot> slot) { m_slot = slot; }

    // DVADMSGOpener.
    DVADMSGSlot* DMSGSlot() const override { return m_slot.get(); }
    DVADMSGAdView* DMSGAdView() const override;
    bool adWasTouched() const override;
    std::uint64_t adTouchNumber() const override;
    bool allowsURL(const platform::URL&) const override;
    const std::optional<platform::URL>& referringURL() const { return m_referringURL; }
    void setReferringURL(std::optional<platform::URL> url) { m_referringURL = std::move(url); }
    // Set by the slot from the ad's settings; null when the ad has none.
    const std::shared_ptr<DVAAutoClickProtection>& autoClickProtection() const
    {
        return m_autoClickProtection;
    }
    void setAutoClickProtection(std::shared_ptr<DVAAutoClickProtection> protection)
    {
        m_autoClickProtection = std::move(protection);
    }
    // Whether a click has left the app; the full-screen ad controller reads and resets it.
    bool didOpenAnotherApplication() const { return m_didOpenAnotherApplication; }
    void setDidOpenAnotherApplication(bool opened) { m_didOpenAnotherApplication = opened; }

    // What the ad's script panels (alert, confirm, prompt) need beside the gate every open action
    // passes (shouldPerformOpenAction): the controller to present from and a presentation inside a
    // full-screen session of the slot. With no concrete opener there is no controller and no panel
    // opens.
    virtual platform::ViewController* topViewController() const { return nullptr; }
    virtual void
    presentViewControllerThroughOverlayFromViewController(std::unique_ptr<platform::ViewController>,
                                                          platform::ViewController& presenter);

    void openEmailComposer(const platform::URL&);
    void openSmsComposer(const platform::URL&);

protected:
    void didBlockOpenActionBeforeTouch() override;
    // Each is called only for an address mayOpenURL allows.
    virtual void performOpenEmailComposer(const platform::URL&) = 0;
    virtual void performOpenSmsComposer(const platform::URL&) = 0;

private:
    std::optional<platform::URLRequest> m_navigationRequest;
    platform::WeakPtr<platform::ViewController> m_viewController;
    platform::WeakPtr<DVAAdView> m_adView;
    platform::WeakPtr<DVAOpenerSlot> m_slot;
    std::optional<platform::URL> m_referringURL;
    std::shared_ptr<DVAAutoClickProtection> m_autoClickProtection;
    bool m_didOpenAnotherApplication{false};
};

// Whether ad content may open the address outside the app: http, https, mailto, sms, tel and the schemes
// the app declares it opens ("LSApplicationQueriesSchemes"); never file, javascript, data or about.
bool DVAOpenerAllowsURL(const platform::URL&);

// Makes the opener of each ad view the display library binds to a slot. The formats library
// implements it and registers it at start-up; with none registered, ads open nothing.
class DVAOpenerMaker {
public:
    virtual ~DVAOpenerMaker() = default;
    virtual std::unique_ptr<DVAOpener> makeOpener() = 0;
};

inline void DVARegisterOpenerMaker(std::shared_ptr<DVAOpenerMaker> maker)
{
    DVANeighbourRegistration<DVAOpenerMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVAOpenerMaker> DVARegisteredOpenerMaker()
{
    return DVANeighbourRegistration<DVAOpenerMaker>::get();
}

// The registered maker's opener; null when none is registered.
std::unique_ptr<DVAOpener> DVAMakeOpener();

} // namespace ads
