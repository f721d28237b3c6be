/*
 * Handles viewability messages. Start and stop tracking go to the ad view's viewability reporter.
 * An untrack the reporter doesn't consume, or a visibility change, goes to a weakly held delegate,
 * keyed by the numeric hashCode the page sends. Messages whose hashCode does not parse, or that
 * arrive after the delegate is gone, are dropped.
 */
#include "ads/core/DVAViewabilityDMSGHandler.h"

#include <charconv>

namespace ads {

std::optional<uint64_t>
DVAViewabilityDMSGHandler::viewabilityIDFromParameters(const platform::Dictionary& parameters)
{
    auto text = stringParameter(parameters, "hashCode");
    if (!text)
        return std::nullopt;
    uint64_t identifier = 0;
    // The whole text must be unsigned decimal digits that fit in 64 bits: "42" gives 42, while
    // "42x", "-1", "" and "18446744073709551616" (one past the maximum) all give nothing.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), identifier);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return identifier;
}

const DVADMSGHandler::ActionTable* DVAViewabilityDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"trackViewabilityUnit",
         method(&DVAViewabilityDMSGHandler::adViewDidReceiveViewabilityTrackViewabilityNotification)},
        {"untrackViewabilityUnit",
         method(&DVAViewabilityDMSGHandler::adViewDidReceiveViewabilityUntrackViewabilityNotification)},
        {"visibilityChanged",
         method(&DVAViewabilityDMSGHandler::adViewDidReceiveViewabilityVisibilityChangedNotification)},
    };
    return &table;
}

void DVAViewabilityDMSGHandler::adViewDidReceiveViewabilityTrackViewabilityNotification(
    DVADMSGAdView* adView, const platform::Dictionary&)
{
    if (auto* reporter = adView ? adView->viewabilityReporter() : nullptr)
        reporter->start();
}

void DVAViewabilityDMSGHandler::adViewDidReceiveViewabilityUntrackViewabilityNotification(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    auto* reporter = adView ? adView->viewabilityReporter() : nullptr;
    // An active reporter consumes the untrack: it is stopped and the delegate hears nothing, even
    // if a hashCode was sent.
    if (reporter && reporter->reporting()) {
        reporter->stop();
        return;
    }
    auto identifier = viewabilityIDFromParameters(parameters);
    auto delegate = m_delegate.lock();
    if (identifier && delegate)
        delegate->viewabilityDMSGHandlerDidReceiveUntrackNotificationForViewabilityID(*identifier);
}

void DVAViewabilityDMSGHandler::adViewDidReceiveViewabilityVisibilityChangedNotification(
    DVADMSGAdView*, const platform::Dictionary& parameters)
{
    auto identifier = viewabilityIDFromParameters(parameters);
    auto visible = stringParameter(parameters, "isVisible");
    auto delegate = m_delegate.lock();
    if (identifier && visible && delegate)
        delegate->viewabilityDMSGHandlerDidReceiveVisibilityNotificationForViewabilityID(*visible == "1",
                                                                                         *identifier);
}

} // namespace ads
