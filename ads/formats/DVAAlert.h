#pragma once

// The SDK's alert: a platform alert with an accept and a cancel button, presented over whatever the
// app shows on top. It is how the foundation's debug-settings consent reaches the person: registered
// as the foundation's alert presenter when the SDK starts. Main thread only.

#include "ads/foundation/DVAAlertPresenter.h"

namespace ads {

class DVAAlert final : public DVAAlertPresenter {
public:
    // Without a screen to show it on, nothing is shown and the alert counts as declined.
    void presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        const std::string& title, const std::string& message, const std::string& acceptButtonTitle,
        const std::string& cancelButtonTitle, std::function<void(bool accepted)> completion) override;
};

// Registers what this library implements for the libraries below it (the alert presenter).
void registerFormats();

} // namespace ads
