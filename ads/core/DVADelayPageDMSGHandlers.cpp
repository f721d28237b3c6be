/*
 * Holds two handlers for the page's delay messages. The close handler turns true "start" and
 * "stop" values into notifications on the default center, and asks the base to buffer messages
 * while the ad view is unattached. The load handler keeps a bounded delay count and reports each
 * change, and a cancel, to a weakly held delegate.
 */
#include "ads/core/DVADelayPageDMSGHandlers.h"

#include "platform/foundation/NotificationCenter.h"

namespace ads {

namespace {

// Only a value the page means as true counts ("true", "1", "yes"); the value read as the platform reads it.
bool isTrue(const platform::Dictionary& parameters, std::string_view key)
{
    // A value counts only when it is a string whose boolValue is true, so "start=false" or a
    // missing key posts nothing.
    const auto* value = parameters.get(key);
    return value && value->asString() && value->boolValue();
}

} // namespace

bool DVADelayPageCloseDMSGHandler::shouldBufferNotification(const DVANotification&, DVADMSGAdView* adView)
{
    // Buffered only while the ad view exists and is unattached; per the test, flushBuffer later
    // posts the held message.
    return adView && !adView->attachedToPlacement();
}

const DVADMSGHandler::ActionTable* DVADelayPageCloseDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"delayPageClosed", method(&DVADelayPageCloseDMSGHandler::adViewDidReceiveDelayPageCloseAction)},
    };
    return &table;
}

void DVADelayPageCloseDMSGHandler::adViewDidReceiveDelayPageCloseAction(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    if (!adView)
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Start is checked before stop, so a message with both true always posts start first, whatever
    // the query order.
    if (isTrue(parameters, "start"))
        center.post(kDelayPageCloseStartNotification, adView->notificationObject());
    if (isTrue(parameters, "stop"))
        center.post(kDelayPageCloseStopNotification, adView->notificationObject());
}

const DVADMSGHandler::ActionTable* DVADelayPageLoadDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"delayPageLoaded", method(&DVADelayPageLoadDMSGHandler::adViewDelayPageLoadWithArguments)},
    };
    return &table;
}

void DVADelayPageLoadDMSGHandler::adViewDelayPageLoadWithArguments(DVADMSGAdView*,
                                                                   const platform::Dictionary& parameters)
{
    // Only whether a key is there counts, in this order.
    if (parameters.get("start")) {
        // At kMaximumDelayCount, further starts are taken but change nothing and tell nobody.
        if (m_delayCount < kMaximumDelayCount)
            changeDelayCount(m_delayCount + 1);
        return;
    }
    // Reached only without "start", so "start=1&stop=1" only increments.
    if (parameters.get("stop")) {
        // The count never drops below zero; a stop at 0 is silent.
        if (m_delayCount >= 1)
            changeDelayCount(m_delayCount - 1);
        return;
    }
    // Reached only without "start" and "stop", so "stop=1&cancel=1" never cancels.
    if (parameters.get("cancel")) {
        if (auto* delegate = m_delegate.get())
            delegate->loadHandlerDidCancel(*this);
        // Later messages tell nobody.
        m_delegate = nullptr;
        // Reset so that a later start counts from 0 again, now without telling anyone.
        m_delayCount = 0;
    }
}

void DVADelayPageLoadDMSGHandler::changeDelayCount(int64_t to)
{
    int64_t from = m_delayCount;
    // The new value is stored before the delegate is told, so a delegate that reads delayCount()
    // sees it.
    m_delayCount = to;
    if (auto* delegate = m_delegate.get())
        delegate->loadHandlerDidChangeDelayFromTo(*this, from, to);
}

} // namespace ads
