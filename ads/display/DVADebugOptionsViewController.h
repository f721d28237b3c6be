#pragma once

// The hidden debug menu an ad view shows after its debug gesture: information about the creative
// (which it can copy or report as a bad ad) and, when the settings allow, the linking of this device
// to the ad server's troubleshooting and creative-preview tools through the linking web page. Each
// choice is a dialog presented over the menu; every flow ends by dismissing the menu, after which the
// delegate hears of it.
//
// Presented (and so owned) by the ad view's presenter; the delegate is held weakly. Main thread only.
// There is no in-app browser here for the linking page, so it opens outside the app.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVADebugOptionsViewController;

class DVADebugOptionsViewControllerDelegate {
public:
    virtual void debugOptionsViewControllerDidDismiss(DVADebugOptionsViewController&) {}

protected:
    ~DVADebugOptionsViewControllerDelegate() = default;
};

class DVADebugOptionsViewController final : public platform::ViewController {
    struct PrivateTag {};

public:
    static constexpr const char* kSystemErrorTitle =
        "In-app preview failed to load because of a system error. Please try again later.";

    static std::unique_ptr<DVADebugOptionsViewController>
    debugOptionsViewControllerWithAdUnitID(std::string adUnitID);
    DVADebugOptionsViewController(PrivateTag, std::string adUnitID);

    std::string_view className() const override { return "DVADebugOptionsViewController"; }

    DVADebugOptionsViewControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVADebugOptionsViewControllerDelegate> delegate)
    {
        m_delegate = delegate;
    }
    const std::optional<std::string>& adDebugDialogString() const { return m_adDebugDialogString; }
    void setAdDebugDialogString(std::optional<std::string> text) { m_adDebugDialogString = std::move(text); }
    const std::optional<std::string>& adDebugSignalsString() const { return m_adDebugSignalsString; }
    void setAdDebugSignalsString(std::optional<std::string> text)
    {
        m_adDebugSignalsString = std::move(text);
    }
    const std::string& adUnitID() const { return m_adUnitID; }
    // The linking page, when the options dialog is offered.
    const std::optional<platform::URL>& debugDeviceLinkingURL() const { return m_debugDeviceLinkingURL; }

    void viewDidLoad() override;
    // The first appearance shows the options dialog when linking is offered, else the ad's information.
    void viewDidAppear(bool animated) override;

    void showDebugOptionsAlertView();
    void showCreativeInformationAlertView();
    void showFeatureNotEnabledAlertView() { showAlertViewWithTitle("Feature Not Enabled"); }
    void showSystemErrorAlertView() { showAlertViewWithTitle(kSystemErrorTitle); }
    void showAlertViewWithTitle(const std::string& title);
    // 0 Dismiss, 1 Ad Information, 2 Creative Preview, 3 Troubleshooting.
    void debugOptionsAlertViewClickedButtonAtIndex(int64_t index);
    // 0 OK, 1 Copy, 2 Report.
    void creativeInfoAlertViewClickedButtonAtIndex(int64_t index);

    // "linkedDeviceId" and "adSlotPath", each when known.
    platform::Dictionary debugDeviceQueryParameters() const;
    // A GET of the URL with the query parameters; nothing for a missing or invalid URL.
    std::optional<platform::URLRequest>
    debugURLRequestForString(const std::optional<std::string>& urlString) const;
    void startDeviceLinking();
    void createDeviceIdentifierAndStartDeviceLinking();
    void startDebugSignalLinking();
    void debugSignalStatusReceivedResponseData(const platform::HTTPURLResponse& response,
                                               const platform::Data& data);
    void startInAppPreviewLinking();
    void inAppPreviewSignalStatusReceivedResponseData(const platform::HTTPURLResponse& response,
                                                      const platform::Data& data);
    void finishedDebugFlow();
    void closeButtonPressed() { finishedDebugFlow(); }

private:
    // Sends the status request of one flow; false when there is none to send or one is running.
    bool sendStatusRequest(const char* settingName, bool& inProgress,
                           void (DVADebugOptionsViewController::*received)(const platform::HTTPURLResponse&,
                                                                           const platform::Data&));
    void presentDialog(std::string title, std::optional<std::string> message,
                       std::vector<std::string> buttons,
                       void (DVADebugOptionsViewController::*clicked)(int64_t));
    void statusAlertViewClickedButtonAtIndex(int64_t) { finishedDebugFlow(); }

    std::string m_adUnitID;
    platform::WeakPtr<DVADebugOptionsViewControllerDelegate> m_delegate;
    std::optional<std::string> m_adDebugDialogString;
    std::optional<std::string> m_adDebugSignalsString;
    std::optional<platform::URL> m_debugDeviceLinkingURL;
    bool m_shouldEnableInAppPreview{false};
    bool m_shouldEnableDebugSignal{false};
    bool m_debugSignalStatusFetchInProgress{false};
    bool m_inAppPreviewTokenFetchInProgress{false};
    bool m_firstDialogShown{false};
};

} // namespace ads
