#pragma once

// The SDK's alert presenter: a platform alert with an accept and a cancel button, presented over
// whatever the app shows on top. It is how the foundation's debug-settings consent reaches the
// person: the SDK's start-up registers it as the foundation's alert presenter. (DVAAlert is the
// name of the alert that takes part in a slot's full-screen session.) Main thread only.

#include "ads/foundation/DVAAlertPresenter.h"

namespace ads {

class DVASystemAlertPresenter final : public DVAAlertPresenter {
public:
    // Without a screen to show it on, nothing is shown and the alert counts as declined.
    void presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        const std::string& title, const std::string& message, const std::string& acceptButtonTitle,
        const std::string& cancelButtonTitle, std::function<void(bool accepted)> completion) override;
};

} // namespace ads
