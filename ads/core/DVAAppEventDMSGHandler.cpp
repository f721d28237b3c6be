/*
 * Two handlers pass page messages to a slot they hold weakly. Each one resolves the slot with
 * lock() on every message, so a destroyed slot silently ends delivery. Each handler's action table
 * is built once, shared by all its instances, and maps one message name to its member function.
 */
#include "ads/core/DVAAppEventDMSGHandler.h"

namespace ads {

bool DVAAppEventDMSGHandler::shouldBufferNotification(const DVANotification&, DVADMSGAdView*)
{
    auto slot = m_slot.lock();
    // A message is held only while a live slot still lacks a placement; once the slot is gone
    // nothing is held, and the handler below drops the message.
    return slot && !slot->hasPlacement();
}

const DVADMSGHandler::ActionTable* DVAAppEventDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"appEvent", method(&DVAAppEventDMSGHandler::adViewDidReceiveAppEventNotification)},
    };
    return &table;
}

void DVAAppEventDMSGHandler::adViewDidReceiveAppEventNotification(DVADMSGAdView*,
                                                                  const platform::Dictionary& parameters)
{
    auto name = stringParameter(parameters, "name");
    auto slot = m_slot.lock();
    if (name && slot)
        slot->slotDidReceiveAppEventWithInfo(*name, stringParameter(parameters, "info"));
}

const DVADMSGHandler::ActionTable* DVAAdMetadataDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"adMetadata", method(&DVAAdMetadataDMSGHandler::adViewDidChangeAdMetadataNotification)},
    };
    return &table;
}

void DVAAdMetadataDMSGHandler::adViewDidChangeAdMetadataNotification(DVADMSGAdView*,
                                                                     const platform::Dictionary& parameters)
{
    auto info = stringParameter(parameters, "info");
    auto slot = m_slot.lock();
    if (info && slot)
        slot->slotDidChangeAdMetadataWithInfo(stringParameter(parameters, "name").value_or(""), *info);
}

} // namespace ads
