/*
 * Dispatches the page's housekeeping dmsg messages through a static table that maps each name to a
 * method, and each method reads its own query parameters. Tracking and logging act at once. Touch
 * signals and the canOpenURLs answer wait for a later main-queue turn, and the answer reaches the
 * ad view only if it still exists then. Close acts only when the ad view's controller is a
 * full-screen SDK controller.
 */
#include "ads/core/DVADefaultDMSGHandler.h"

#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVADMSGViewController.h"
#include "ads/core/DVATouchSignals.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVALogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace ads {

namespace {

// Splits at each comma and keeps empty pieces, stopping after maximumCount pieces so the rest is
// never copied: "a,,b" gives "a", "", "b"; "x,y,z" with a count of 2 gives "x", "y"; an empty text
// gives one empty piece.
std::vector<std::string> splitAtCommas(const std::string& text, std::size_t maximumCount)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (pieces.size() < maximumCount) {
        auto comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

} // namespace

// Built once on the first call and shared by every instance; a name missing from it is not taken,
// and handleRequest reports false.
const DVADMSGHandler::ActionTable* DVADefaultDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"httpTrack", method(&DVADefaultDMSGHandler::adViewDidReceiveTrackHTTPNotification)},
        {"log", method(&DVADefaultDMSGHandler::adViewDidReceiveLogNotification)},
        {"touch", method(&DVADefaultDMSGHandler::adViewDidReceiveTouchNotification)},
        {"vibrate", method(&DVADefaultDMSGHandler::adViewDidReceiveVibrateNotification)},
        {"canOpenURLs", method(&DVADefaultDMSGHandler::adViewDidReceiveCanOpenURLsNotification)},
        {"close", method(&DVADefaultDMSGHandler::adViewDidReceiveCloseNotification)},
    };
    return &table;
}

void DVADefaultDMSGHandler::adViewDidReceiveTrackHTTPNotification(DVADMSGAdView*,
                                                                  const platform::Dictionary& parameters)
{
    // The message needs both the "u" address and a registered tracker; a message without "u" is
    // still taken but pings nothing.
    auto url = URLFromParams(parameters, "u");
    auto tracking = DVARegisteredClickURLTracking();
    if (url && tracking)
        tracking->trackURL(*url);
}

void DVADefaultDMSGHandler::adViewDidReceiveLogNotification(DVADMSGAdView*,
                                                            const platform::Dictionary& parameters)
{
    // The text is an argument of the format, never the format itself.
    if (auto text = stringParameter(parameters, "string"))
        DVALogWithLevel(1, "%@", {*text});
}

void DVADefaultDMSGHandler::adViewDidReceiveTouchNotification(DVADMSGAdView*,
                                                              const platform::Dictionary& parameters)
{
    // A missing or non-integer value becomes -1, so "tx=10" records (10, -1, -1).
    int64_t x = integerForKeyFromDictionaryWithDefaultValue("tx", parameters, -1);
    int64_t y = integerForKeyFromDictionaryWithDefaultValue("ty", parameters, -1);
    int64_t duration = integerForKeyFromDictionaryWithDefaultValue("td", parameters, -1);
    // The block captures the three values rather than the parameters because it runs after this
    // call returns, so the signal appears only one main-queue turn later.
    platform::DispatchQueue::main().async([x, y, duration] { DVARecordTouchSignal(x, y, duration); });
}

void DVADefaultDMSGHandler::adViewDidReceiveVibrateNotification(DVADMSGAdView*, const platform::Dictionary&)
{
    // FIXME: the platform offers no vibration (a desktop has no motor); the message is taken and does
    // nothing.
}

void DVADefaultDMSGHandler::adViewDidReceiveCanOpenURLsNotification(DVADMSGAdView* adView,
                                                                    const platform::Dictionary& parameters)
{
    auto list = stringParameter(parameters, "urls");
    if (!adView || !list)
        return;
    // Held weakly because the ad view may be gone by the time the block runs; in that case the
    // answer is dropped.
    platform::WeakPtr<DVADMSGAdView> weakAdView(adView);
    // The split happens now and is capped at kMaximumCanOpenURLs, so a list of 100 addresses
    // yields 32 answers.
    platform::DispatchQueue::main().async([weakAdView, urls = splitAtCommas(*list, kMaximumCanOpenURLs)] {
        auto answers = DVADevice::sharedInstance().canOpenURLs(urls);
        if (auto* liveAdView = weakAdView.get())
            liveAdView->postJSNotificationUserInfo("openableURLs", answers);
    });
}

void DVADefaultDMSGHandler::adViewDidReceiveCloseNotification(DVADMSGAdView* adView,
                                                              const platform::Dictionary&)
{
    // With no ad view, no controller, or a controller that is not a DVADMSGViewController, the
    // message is taken and has no effect; no completion is passed.
    auto* controller = adView ? dynamic_cast<DVADMSGViewController*>(adView->viewController()) : nullptr;
    if (controller)
        controller->relinquishScreenWithCompletion(nullptr);
}

} // namespace ads
