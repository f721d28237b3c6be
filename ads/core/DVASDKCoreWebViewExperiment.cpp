/*
 * Reads the experiment's settings and draws one install's arm: a first draw below the fraction's
 * share of 1000 enters the experiment, and a second draw of 0 or 1 picks the control or the
 * experiment arm. The draw function is passed in, so tests can supply their own draws.
 */
#include "ads/core/DVASDKCoreWebViewExperiment.h"

#include "ads/foundation/DVASettings.h"

#include <random>

namespace ads {

namespace {

std::optional<std::string> nonEmptySetting(std::string_view name)
{
    auto value = DVASettingsObject(name);
    if (!value || value->stringValue().empty())
        return std::nullopt;
    return value->stringValue();
}

} // namespace

uint32_t DVASystemRandomIntegerBelow(uint32_t count)
{
    std::random_device source;
    return std::uniform_int_distribution<uint32_t>(0, count - 1)(source);
}

std::optional<DVASDKCoreWebViewExperimentArm>
DVAChooseSDKCoreWebViewExperimentArm(const DVARandomIntegerBelow& randomIntegerBelow)
{
    auto experimentID = nonEmptySetting("dvas:sdk_core_wv_experiment:experiment");
    auto controlID = nonEmptySetting("dvas:sdk_core_wv_experiment:control");
    if (!experimentID || !controlID)
        return std::nullopt;
    // A fraction of 0.25 gives a share of 250, so draws 0 to 249 take part and 250 to 999 do not.
    double share = DVASettingsDouble("dvas:sdk_core_wv_experiment:fraction", 0.0) * 1000.0;
    // A share that is not a number takes no install.
    if (!(randomIntegerBelow(1000) < share))
        return std::nullopt;
    if (randomIntegerBelow(2) == 0)
        return DVASDKCoreWebViewExperimentArm{"ui", *controlID};
    return DVASDKCoreWebViewExperimentArm{"wk", *experimentID};
}

} // namespace ads
