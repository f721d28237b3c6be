/*
 * A hidden debug menu that reads its feature switches and linking URL from settings when its view
 * loads. On its first appearance it presents either the options dialog or the creative
 * information. presentDialog builds each alert so that a button press calls a member handler with
 * the button's index, through a weak pointer. The linking flows check their switch, create a
 * device identifier when none is stored and open the linking page, or else send a status request
 * whose response handler decides the next dialog. Flows end in finishedDebugFlow, which dismisses
 * the menu and then tells the delegate, if the controller and the delegate are both still alive.
 */
#include "ads/display/DVADebugOptionsViewController.h"

#include "ads/display/DVABadAdReport.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAButtonImages.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVADebugSignal.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/AdvertisingIdentifier.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"

#include <utility>

namespace ads {

namespace {

// A feature switch counts only when the stored value reads as a boolean.
bool featureSetting(std::string_view name)
{
    // Missing values and values that are neither numbers nor strings count as off; for the rest,
    // boolValue decides.
    auto value = DVASettingsObject(name);
    return value && (value->isNumber() || value->isString()) && value->boolValue();
}

std::optional<platform::URL> settingURL(std::string_view name)
{
    auto value = DVASettingsObject(name);
    // Only a string that parses and has a scheme counts; a value without a scheme yields nothing.
    if (!value || !value->isString())
        return std::nullopt;
    auto url = platform::URL::parse(*value->asString());
    if (url.isError() || url->scheme().empty())
        return std::nullopt;
    return url.value();
}

std::optional<std::string> storedDeviceIdentifier()
{
    auto value = DVASettingsObject("debug_device_identifier");
    // An empty stored identifier counts as none, so the flows create a fresh one.
    return value && value->isString() && !value->asString()->empty() ? std::optional(*value->asString())
                                                                     : std::nullopt;
}

bool isSuccess(const platform::HTTPURLResponse& response)
{
    // Any 2xx status counts as success; redirects and errors do not.
    return response.statusCode() >= 200 && response.statusCode() <= 299;
}

std::optional<platform::Dictionary> jsonObject(const platform::Data& data)
{
    // The body bytes are read as text, and only a top-level JSON object is accepted; arrays,
    // scalars and parse errors all give nothing.
    auto body =
        platform::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (body.isError() || !body->isDictionary())
        return std::nullopt;
    return *body->asDictionary();
}

bool hasStringValue(const platform::Dictionary& object, std::string_view key, std::string_view expected)
{
    const platform::Value* value = object.get(key);
    // The match is exact and only on strings: a number 1 does not match "1".
    return value && value->isString() && *value->asString() == expected;
}

} // namespace

std::unique_ptr<DVADebugOptionsViewController>
DVADebugOptionsViewController::debugOptionsViewControllerWithAdUnitID(std::string adUnitID)
{
    // PrivateTag keeps the public constructor out of reach of other callers while still letting
    // make_unique call it.
    return std::make_unique<DVADebugOptionsViewController>(PrivateTag{}, std::move(adUnitID));
}

DVADebugOptionsViewController::DVADebugOptionsViewController(PrivateTag, std::string adUnitID)
    : m_adUnitID(std::move(adUnitID))
{
}

void DVADebugOptionsViewController::viewDidLoad()
{
    view().setBackgroundColor(platform::Color::whiteColor());
    auto closeButton = std::make_unique<platform::Button>(platform::Rect{{30, 30}, {25, 25}});
    closeButton->setImage(DVACloseButtonImage(), platform::ControlState::Normal);
    closeButton->setAccessibilityLabel("Close Debug Options");
    // The accessibility label is how tests find the button, and it ends the flow like any other
    // way out.
    closeButton->addTarget(
        *this, [this](auto&) { closeButtonPressed(); }, platform::ControlEvents::TouchUpInside);
    view().addSubview(std::move(closeButton));

    m_shouldEnableInAppPreview = featureSetting("enable_in_app_preview");
    m_shouldEnableDebugSignal = featureSetting("enable_debug_signals");
    // The URL is only read when at least one feature is on. With both off it stays empty, so the
    // first appearance shows the creative information instead of the options.
    if (m_shouldEnableInAppPreview || m_shouldEnableDebugSignal)
        m_debugDeviceLinkingURL = settingURL("debug_device_linking_url");
}

void DVADebugOptionsViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // A dialog presented before the menu is on screen would have no window to appear in.
    if (std::exchange(m_firstDialogShown, true))
        return;
    if (m_debugDeviceLinkingURL)
        return showDebugOptionsAlertView();
    showCreativeInformationAlertView();
}

void DVADebugOptionsViewController::presentDialog(std::string title, std::optional<std::string> message,
                                                  std::vector<std::string> buttons,
                                                  void (DVADebugOptionsViewController::*clicked)(int64_t))
{
    auto alert = std::make_unique<platform::AlertController>(std::move(title), std::move(message),
                                                             platform::AlertControllerStyle::Alert);
    // The actions hold the controller weakly, so a tap after it is gone does nothing. Each action
    // captures its own index, so the handler learns which position was pressed; Copy, for example,
    // is 1.
    platform::WeakPtr<DVADebugOptionsViewController> weakSelf(this);
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        alert->addAction(std::make_unique<platform::AlertAction>(
            std::move(buttons[index]), platform::AlertActionStyle::Default,
            [weakSelf, clicked, index](auto&) {
                if (auto* self = weakSelf.get())
                    (self->*clicked)(static_cast<int64_t>(index));
            }));
    }
    presentViewController(std::move(alert), true);
}

void DVADebugOptionsViewController::showDebugOptionsAlertView()
{
    auto& application = DVAApplication::sharedInstance();
    std::string message;
    // With both states on, the message reads as two lines; with neither, the dialog has no message
    // at all.
    if (application.debugModeEnabled())
        message = "Troubleshooting mode is enabled.";
    if (!application.inAppPreviewCreativeToken().empty())
        message += std::string(message.empty() ? "" : "\n") + "Creative preview is enabled.";
    presentDialog("Debug Options", message.empty() ? std::nullopt : std::optional(message),
                  {"Dismiss", "Ad Information", "Creative Preview", "Troubleshooting"},
                  &DVADebugOptionsViewController::debugOptionsAlertViewClickedButtonAtIndex);
}

void DVADebugOptionsViewController::showCreativeInformationAlertView()
{
    // A missing text and an empty text both give the fallback message with OK as the only button.
    bool hasText = m_adDebugDialogString && !m_adDebugDialogString->empty();
    presentDialog("Debug Ad Information",
                  hasText ? *m_adDebugDialogString : "Creative information is not available",
                  hasText ? std::vector<std::string>{"OK", "Copy", "Report"} : std::vector<std::string>{"OK"},
                  &DVADebugOptionsViewController::creativeInfoAlertViewClickedButtonAtIndex);
}

void DVADebugOptionsViewController::showAlertViewWithTitle(const std::string& title)
{
    presentDialog(title, std::nullopt, {"Dismiss"},
                  &DVADebugOptionsViewController::statusAlertViewClickedButtonAtIndex);
}

void DVADebugOptionsViewController::debugOptionsAlertViewClickedButtonAtIndex(int64_t index)
{
    // Index 0 and any unexpected index end the flow.
    switch (index) {
    case 1:
        return showCreativeInformationAlertView();
    case 2:
        return startInAppPreviewLinking();
    case 3:
        return startDebugSignalLinking();
    default:
        return finishedDebugFlow();
    }
}

void DVADebugOptionsViewController::creativeInfoAlertViewClickedButtonAtIndex(int64_t index)
{
    // The same text test as when the dialog was built, so indexes 1 and 2 only act when Copy and
    // Report were offered. Every index ends the flow afterwards.
    bool hasText = m_adDebugDialogString && !m_adDebugDialogString->empty();
    if (hasText && index == 1)
        platform::Pasteboard::general().setString(*m_adDebugDialogString);
    if (hasText && index == 2)
        DVASendBadAdReport(m_adDebugDialogString);
    finishedDebugFlow();
}

platform::Dictionary DVADebugOptionsViewController::debugDeviceQueryParameters() const
{
    platform::Dictionary parameters;
    // Each key is left out when its value is unknown.
    if (auto identifier = storedDeviceIdentifier())
        parameters.set("linkedDeviceId", *identifier);
    if (!m_adUnitID.empty())
        parameters.set("adSlotPath", m_adUnitID);
    return parameters;
}

std::optional<platform::URLRequest>
DVADebugOptionsViewController::debugURLRequestForString(const std::optional<std::string>& urlString) const
{
    if (!urlString)
        return std::nullopt;
    auto url = platform::URL::parse(*urlString);
    if (url.isError() || url->scheme().empty())
        return std::nullopt;
    // Appending the query can fail, and a failure gives no request.
    auto withQuery = DVAURLByAppendingQueryParameters(url.value(), debugDeviceQueryParameters());
    if (!withQuery)
        return std::nullopt;
    return DVAURLRequestWithURL(*withQuery, std::nullopt, {}, std::nullopt);
}

void DVADebugOptionsViewController::startDeviceLinking()
{
    if (!m_debugDeviceLinkingURL)
        return finishedDebugFlow();
    // The query is built before dismissal. The page is opened after the menu has started
    // dismissing, and only when the URL could be built.
    auto url = DVAURLByAppendingQueryParameters(*m_debugDeviceLinkingURL, debugDeviceQueryParameters());
    // No in-app browser controller exists here: the page opens outside the app.
    finishedDebugFlow();
    if (url)
        DVAApplication::sharedInstance().openURL(*url);
}

void DVADebugOptionsViewController::createDeviceIdentifierAndStartDeviceLinking()
{
    if (!m_debugDeviceLinkingURL)
        return finishedDebugFlow();
    // Any stored identifier is replaced by a new UUID, which startDeviceLinking then sends as
    // linkedDeviceId.
    DVASetSettingsObject("debug_device_identifier", platform::AdvertisingIdentifier::makeUUIDString());
    startDeviceLinking();
}

bool DVADebugOptionsViewController::sendStatusRequest(
    const char* settingName, bool& inProgress,
    void (DVADebugOptionsViewController::*received)(const platform::HTTPURLResponse&, const platform::Data&))
{
    auto setting = DVASettingsObject(settingName);
    // A missing or non-string setting yields no URL string, so no request is built and false is
    // returned.
    auto request = debugURLRequestForString(
        setting && setting->isString() ? std::optional(*setting->asString()) : std::nullopt);
    // A second tap while a request is running returns false, so the caller ends the flow instead
    // of sending again.
    if (!request || inProgress)
        return false;
    // The flag is set before sending and cleared on both outcomes before the handler runs, so a
    // handler may start a new request.
    inProgress = true;
    platform::WeakPtr<DVADebugOptionsViewController> weakSelf(this);
    DVASendAsynchronousURLRequest(std::move(*request), DVABodyLoggingLevel::Content, {},
                                  [weakSelf, &inProgress, received](auto result) {
                                      auto* self = weakSelf.get();
                                      // If the controller is gone, the callback does nothing, not
                                      // even clear the flag.
                                      if (!self)
                                          return;
                                      if (result.isError()) {
                                          inProgress = false;
                                          return self->showSystemErrorAlertView();
                                      }
                                      inProgress = false;
                                      (self->*received)(result->response, result->data);
                                  });
    return true;
}

void DVADebugOptionsViewController::startDebugSignalLinking()
{
    // The order is the switch, then the identifier, then the status request; with no identifier,
    // the device goes straight to linking without asking the server.
    if (!m_shouldEnableDebugSignal)
        return showFeatureNotEnabledAlertView();
    if (!storedDeviceIdentifier())
        return createDeviceIdentifierAndStartDeviceLinking();
    if (!sendStatusRequest("debug_signal_status_url", m_debugSignalStatusFetchInProgress,
                           &DVADebugOptionsViewController::debugSignalStatusReceivedResponseData))
        finishedDebugFlow();
}

void DVADebugOptionsViewController::debugSignalStatusReceivedResponseData(
    const platform::HTTPURLResponse& response, const platform::Data& data)
{
    // A failed status or a body that is not an object is treated the same as "not linked": debug
    // mode is turned off and the linking page opens.
    auto object = isSuccess(response) ? jsonObject(data) : std::nullopt;
    auto& application = DVAApplication::sharedInstance();
    // Only the string "1" under debug_mode turns debug mode on; the signal is then sent with the
    // stored signals, or an empty string if there are none.
    if (object && hasStringValue(*object, "debug_mode", "1")) {
        application.setDebugModeEnabled(true);
        showAlertViewWithTitle("The device is successfully linked for troubleshooting.");
        DVASendDebugSignal(m_adUnitID, m_adDebugSignalsString.value_or(""));
        return;
    }
    application.setDebugModeEnabled(false);
    startDeviceLinking();
}

void DVADebugOptionsViewController::startInAppPreviewLinking()
{
    if (!m_shouldEnableInAppPreview)
        return showFeatureNotEnabledAlertView();
    if (!storedDeviceIdentifier())
        return createDeviceIdentifierAndStartDeviceLinking();
    if (!sendStatusRequest("in_app_preview_status_url", m_inAppPreviewTokenFetchInProgress,
                           &DVADebugOptionsViewController::inAppPreviewSignalStatusReceivedResponseData))
        finishedDebugFlow();
}

void DVADebugOptionsViewController::inAppPreviewSignalStatusReceivedResponseData(
    const platform::HTTPURLResponse& response, const platform::Data& data)
{
    // Unlike troubleshooting, a failed or unreadable response here shows the system error instead
    // of going to linking.
    auto object = isSuccess(response) ? jsonObject(data) : std::nullopt;
    if (!object)
        return showSystemErrorAlertView();
    auto& application = DVAApplication::sharedInstance();
    // A gct entry of any type wins over status and becomes the token through stringValue.
    if (const platform::Value* token = object->get("gct")) {
        application.setInAppPreviewCreativeToken(token->stringValue());
        return showAlertViewWithTitle("The device is successfully linked for creative preview.");
    }
    // Status "1" clears the token and sends the device to linking, "2" says no creative was
    // pushed, and anything else is a system error.
    if (hasStringValue(*object, "status", "1")) {
        application.setInAppPreviewCreativeToken("");
        return startDeviceLinking();
    }
    if (hasStringValue(*object, "status", "2"))
        return showAlertViewWithTitle("There was no creative pushed from ZAR to the device.");
    showSystemErrorAlertView();
}

void DVADebugOptionsViewController::finishedDebugFlow()
{
    MAIN_THREAD_ONLY();
    platform::WeakPtr<DVADebugOptionsViewController> weakSelf(this);
    // The delegate hears of the dismissal only after it completes, and only if the controller and
    // its delegate still exist.
    dismissViewControllerAnimated(true, [weakSelf] {
        auto* self = weakSelf.get();
        if (auto* delegate = self ? self->m_delegate.get() : nullptr)
            delegate->debugOptionsViewControllerDidDismiss(*self);
    });
}

} // namespace ads
