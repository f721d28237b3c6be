/*
 * Receives "instrument" messages and sends each one, by its "action" parameter, to the tick,
 * experiment or extra reader. Those readers pass the page's values on to the CSI object the
 * delegate names at that moment. Every recorded item goes under the "make_wv" action, and each
 * text value is read with kMaximumNameLength as its length limit.
 */
#include "ads/core/DVACSIDMSGHandler.h"

namespace ads {

namespace {

// The page's labels and values name timings; nothing longer is a name.
constexpr std::size_t kMaximumNameLength = 256;

} // namespace

const DVADMSGHandler::ActionTable* DVACSIDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"instrument", method(&DVACSIDMSGHandler::adViewDidReceiveCSINotification)},
    };
    return &table;
}

DVACSIDMSGTimings* DVACSIDMSGHandler::CSI()
{
    auto* delegate = m_CSIDelegate.get();
    // The delegate is asked again on every message, so a delegate that is gone, or that names no
    // CSI object, turns each message into a no-op.
    return delegate ? delegate->CSIForDMSGHandler(*this) : nullptr;
}

void DVACSIDMSGHandler::adViewDidReceiveCSINotification(DVADMSGAdView* adView,
                                                        const platform::Dictionary& parameters)
{
    static const ActionTable subActions{
        {"tick", method(&DVACSIDMSGHandler::adViewDidReceiveTickAction)},
        {"experiment", method(&DVACSIDMSGHandler::adViewDidReceiveExperimentAction)},
        {"extra", method(&DVACSIDMSGHandler::adViewDidReceiveExtraAction)},
    };
    // A missing "action", or one with no entry in this table, leads to nothing further.
    performSubAction(subActions, "action", adView, parameters);
}

void DVACSIDMSGHandler::adViewDidReceiveTickAction(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    auto label = stringParameter(parameters, "label", kMaximumNameLength);
    // A missing timestamp reads as the default 0 and is refused below.
    int64_t tick = integerForKeyFromDictionaryWithDefaultValue("timestamp", parameters, 0);
    auto* CSI = this->CSI();
    // The page picks both ends of the timing; a negative one is no time, and with two non-negative
    // ends, the start not after the tick, their difference cannot overflow.
    if (!label || tick <= 0 || !CSI)
        return;
    // The tick is stored before its start is looked up, so a tick whose start is unknown or later
    // is still kept, and later ticks can use it as their start.
    CSI->setTimestampForLabel(tick, *label);
    auto startLabel =
        stringParameter(parameters, "start_label", kMaximumNameLength).value_or(kDefaultStartLabel);
    // An unknown start label reads as 0, which ends the tick here.
    int64_t start = CSI->timestampForLabel(startLabel);
    if (start <= 0 || start > tick)
        return;
    // Thousandths become seconds: a start of 1000 and a tick of 1750 record a start of 1 and a
    // length of 0.75.
    CSI->addCompletedVariableForAction(kMakeWebViewAction, *label, static_cast<double>(start) / 1000,
                                       static_cast<double>(tick - start) / 1000);
}

void DVACSIDMSGHandler::adViewDidReceiveExperimentAction(DVADMSGAdView*,
                                                         const platform::Dictionary& parameters)
{
    auto value = stringParameter(parameters, "value", kMaximumNameLength);
    auto* CSI = this->CSI();
    if (value && CSI)
        CSI->addExperimentIDForAction(kMakeWebViewAction, *value);
}

void DVACSIDMSGHandler::adViewDidReceiveExtraAction(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    auto name = stringParameter(parameters, "name", kMaximumNameLength);
    auto value = stringParameter(parameters, "value", kMaximumNameLength);
    auto* CSI = this->CSI();
    if (name && value && CSI)
        CSI->setCustomizedParameterValueForKeyForAction(kMakeWebViewAction, *value, *name);
}

} // namespace ads
