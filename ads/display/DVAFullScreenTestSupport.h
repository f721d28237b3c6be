#pragma once

// A slot that records its full-screen events and a window with a plain root controller to present
// from, for the tests of full-screen sessions, controllers and presenters. Test support; main thread
// only.

#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

// Hears the slot's screen events and the full-screen notifications, in one log.
class DVAScreenEventRecorder final : public platform::Weakable, public DVASlotOwner {
public:
    explicit DVAScreenEventRecorder(DVASlot& slot)
    {
        slot.setOwner(platform::WeakPtr<DVASlotOwner>(*this));
        auto& center = platform::NotificationCenter::defaultCenter();
        m_observers.push_back(center.addObserver(kDVAAdModalViewControllerWillPresentFullScreenNotification,
                                                 nullptr,
                                                 [this](auto&) { log.push_back("posted will-present"); }));
        m_observers.push_back(center.addObserver(kDVAAdModalViewControllerDidDismissFullScreenNotification,
                                                 nullptr,
                                                 [this](auto&) { log.push_back("posted did-dismiss"); }));
    }

    void slotWillPresentScreen(DVASlot&) override { log.push_back("will-present"); }
    void slotWillDismissScreen(DVASlot&) override { log.push_back("will-dismiss"); }
    void slotDidDismissScreen(DVASlot&) override { log.push_back("did-dismiss"); }

    std::vector<std::string> log;

private:
    std::vector<std::unique_ptr<platform::ObserverToken>> m_observers;
};

inline const std::vector<std::string> kDVAWholeFullScreenSession{
    "posted will-present", "will-present", "will-dismiss", "posted did-dismiss", "did-dismiss"};

class DVAFullScreenTestEnvironment {
public:
    platform::ViewController& root() { return m_screen.root(); }
    // Lets transitions finish and dismissed controllers go.
    void settle()
    {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }

    platform::ScopedManualClock clock;
    DVAScopedSettings settings;
    std::shared_ptr<DVASlot> slot{DVASlot::initWithoutAdView()};
    DVAScreenEventRecorder recorder{*slot};

private:
    // Last, so that the window goes first.
    DVAKeyWindowScreen m_screen;
};

} // namespace ads
