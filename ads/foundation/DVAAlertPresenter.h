#pragma once

// How the foundation asks for an alert (the debug-settings consent) without depending on the
// full-screen formats library: that library implements this over its alert wrapper and registers it
// at start-up. With none registered, nothing is shown and the alert counts as declined.
// Registration and lookup may happen on any thread; alerts are presented on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

#include <functional>
#include <string>

namespace ads {

class DVAAlertPresenter {
public:
    virtual ~DVAAlertPresenter() = default;

    // Shows the alert; `completion` runs at most once, on the main thread, true when the accept
    // button was tapped.
    virtual void presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        const std::string& title, const std::string& message, const std::string& acceptButtonTitle,
        const std::string& cancelButtonTitle, std::function<void(bool accepted)> completion) = 0;
};

inline void DVARegisterAlertPresenter(std::shared_ptr<DVAAlertPresenter> presenter)
{
    DVANeighbourRegistration<DVAAlertPresenter>::set(std::move(presenter));
}

inline std::shared_ptr<DVAAlertPresenter> DVARegisteredAlertPresenter()
{
    return DVANeighbourRegistration<DVAAlertPresenter>::get();
}

} // namespace ads
