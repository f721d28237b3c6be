/*
 * Logs a page-named analytics event with its ad event id and, for impression and click events,
 * also counts it on the ad view.
 */
#include "ads/core/DVAAnalyticsDMSGHandler.h"

#include "ads/telemetry/DVAAnalytics.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVAAnalyticsDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"logScionEvent", method(&DVAAnalyticsDMSGHandler::adViewDidReceiveLogEventNotification)},
    };
    return &table;
}

void DVAAnalyticsDMSGHandler::adViewDidReceiveLogEventNotification(DVADMSGAdView* adView,
                                                                   const platform::Dictionary& parameters)
{
    auto eventName = stringParameter(parameters, "eventName");
    auto eventID = stringParameter(parameters, "eventId");
    // Both fields are required; without either, nothing is logged or counted.
    if (!eventName || !eventID)
        return;
    // With no shared analytics instance the event is not logged, but the ad view is still told.
    if (auto* analytics = DVAAnalytics::sharedInstance())
        analytics->logEventWithNameAdEventIDParameters(*eventName, eventID, std::nullopt);
    if (!adView)
        return;
    if (*eventName == DVAAnalytics::kAdImpressionEventName)
        adView->didRecordImpression();
    else if (*eventName == DVAAnalytics::kAdClickEventName)
        adView->didRecordClick();
}

} // namespace ads
