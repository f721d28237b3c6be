#include "ads/core/DVADMSGHandler.h"

#include "platform/runloop/MainThread.h"

namespace ads {

bool DVADMSGHandler::handleRequest(const platform::URL& url, DVADMSGAdView* adView)
{
    auto notification = DVANotification::initWithNotificationURL(url);
    return notification && handleNotification(*notification, adView);
}

bool DVADMSGHandler::handleNotification(const DVANotification& notification, DVADMSGAdView* adView)
{
    const ActionTable* table = actionBlockDictionary();
    if (!table)
        return false;
    auto action = table->find(notification.name());
    if (action == table->end())
        return false;
    if (shouldBufferNotification(notification, adView)) {
        if (m_bufferedNotifications.size() < kMaximumBufferedNotifications)
            m_bufferedNotifications.emplace_back(notification, adView);
        return true;
    }
    action->second(*this, adView, notification.parameters());
    return true;
}

void DVADMSGHandler::flushBuffer()
{
    MAIN_THREAD_ONLY();
    auto held = std::move(m_bufferedNotifications);
    m_bufferedNotifications.clear();
    for (auto& [notification, adView] : held) {
        // The view the message was for is gone: there is nothing left to act on.
        if (!adView)
            continue;
        handleNotification(notification, adView.get());
    }
}

} // namespace ads
