/*
 * Turns the page's "videoClicked" message into a notification on the default center, passing the
 * ad view's notification object (or none without an ad view) and the parameters unchanged.
 */
#include "ads/core/DVANativeAdVideoClickDMSGHandler.h"

#include "platform/foundation/NotificationCenter.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVANativeAdVideoClickDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"videoClicked", method(&DVANativeAdVideoClickDMSGHandler::adViewDidReceiveClickNotification)},
    };
    return &table;
}

void DVANativeAdVideoClickDMSGHandler::adViewDidReceiveClickNotification(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    platform::NotificationCenter::defaultCenter().post(
        kDVANativeAdVideoClickNotification, adView ? adView->notificationObject() : nullptr, parameters);
}

} // namespace ads
