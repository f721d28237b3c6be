#pragma once

// The SDK's alert presenter: a DVAAlert with an accept and a cancel button, belonging to no slot,
// shown over whatever the app shows on top. It is how the foundation's debug-settings consent reaches
// the person: the SDK's start-up registers it as the foundation's alert presenter. Main thread only.

#include "ads/foundation/DVAAlertPresenter.h"

namespace ads {

class DVASystemAlertPresenter final : public DVAAlertPresenter {
public:
    // Anything but a tap on the accept button counts as declined, once the alert is gone; without a
    // screen to show it on, nothing is shown and the alert counts as declined at once.
    void presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        const std::string& title, const std::string& message, const std::string& acceptButtonTitle,
        const std::string& cancelButtonTitle, std::function<void(bool accepted)> completion) override;
};

} // namespace ads
