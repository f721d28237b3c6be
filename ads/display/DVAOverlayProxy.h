#pragma once

// Lets a controller that is not the SDK's own (a script panel, the debug menu, a composer, the store
// sheet, the system's browser view) take part in a slot's full-screen session like an ad controller:
// presented through its proxy, it starts or joins the session, and dismissed through it, it leaves.
// It never closes for a return from the background.
//
// One proxy per controller, attached to the controller's view, which keeps it alive; the proxy holds
// the controller, the slot and the opener (which its ad view's delegate owns) weakly, and the session
// strongly while presented. Main thread only.

#include "ads/display/DVAIntermitting.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace ads {

class DVAOpener;
class DVASlot;

class DVAOverlayProxy final : public platform::Weakable, public DVAIntermitting {
    struct PrivateTag {};

public:
    // The proxy attached to the controller; null when it has none.
    static DVAOverlayProxy* overlayProxyForViewController(platform::ViewController& controller);
    // Attaches a new proxy to a shared-owned controller; null for a null controller or one that
    // already has a proxy.
    static DVAOverlayProxy*
    initWithViewController(const std::shared_ptr<platform::ViewController>& controller);

    DVAOverlayProxy(PrivateTag, const std::shared_ptr<platform::ViewController>& controller);

    platform::ViewController* viewController() const { return m_viewController.lock().get(); }
    std::shared_ptr<DVASlot> slot() const { return m_slot.lock(); }
    void setSlot(const std::shared_ptr<DVASlot>& slot) { m_slot = slot; }
    DVAOpener* opener() const { return m_opener.get(); }
    void setOpener(platform::WeakPtr<DVAOpener> opener) { m_opener = opener; }

    // DVAIntermitting. Presents the controller once per session: a second presentation while it
    // takes part does nothing, and one the platform refuses leaves the session at once.
    void presentFromViewController(platform::ViewController* controller, Completion completion) override;
    bool shouldDismissOnApplicationEnteringForeground() override { return false; }
    // Dismisses the controller; one that is no longer on screen has left at once.
    void relinquishScreenWithCompletion(Completion completion) override;
    const std::shared_ptr<DVAIntermission>& intermission() const override { return m_intermission; }

private:
    void didRelinquishScreen();

    std::shared_ptr<DVAIntermission> m_intermission;
    std::weak_ptr<platform::ViewController> m_viewController;
    std::weak_ptr<DVASlot> m_slot;
    platform::WeakPtr<DVAOpener> m_opener;
};

} // namespace ads
