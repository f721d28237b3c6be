#pragma once

// A core page borrowed for one ad's Viewability measurement, under a Viewability id of its own: the
// slot's Viewability and the native view policy each hold one. Borrowed when the measurement starts
// (nothing while no core controller is registered), given back when it ends. Main thread only.

#include <cstdint>
#include <memory>

namespace ads {

class DVAAdViewViewabilityMonitoring;
class DVASDKCoreWebView;

class DVAViewabilitySDKCoreWebViewLoan {
public:
    // Borrows a core page and has it report to the observer under a fresh id, unless one is held.
    void borrow(std::weak_ptr<DVAAdViewViewabilityMonitoring> observer);
    // Stops the page reporting to the observer and gives it back to the controller.
    void giveBack();

    const std::shared_ptr<DVASDKCoreWebView>& webView() const { return m_webView; }
    uint64_t viewabilityID() const { return m_viewabilityID; }

private:
    uint64_t m_viewabilityID{0};
    std::shared_ptr<DVASDKCoreWebView> m_webView;
};

} // namespace ads
