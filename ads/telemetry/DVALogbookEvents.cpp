/*
 * Builds the event log's dictionaries: single-key events, error parameters and the command record
 * that wraps one event. Each builder gives nothing when a required part is missing, so a partial
 * event is dropped instead of sent.
 */
#include "ads/telemetry/DVALogbookEvents.h"

#include "ads/foundation/DVAClocks.h"

namespace ads {

std::optional<platform::Dictionary> DVALogbookEventWithValue(std::string_view key,
                                                             const std::optional<platform::Value>& value)
{
    if (key.empty() || !value)
        return std::nullopt;
    return platform::Dictionary{{std::string(key), *value}};
}

std::optional<platform::Dictionary> DVALogbookEventWithName(std::string_view name,
                                                            const std::optional<std::string>& subname)
{
    // An empty name is caught by the key check in DVALogbookEventWithValue.
    if (!subname)
        return std::nullopt;
    return DVALogbookEventWithValue(name, platform::Value(platform::Dictionary{{*subname, 1}}));
}

platform::Dictionary DVALogbookErrorParameters(const platform::Error* error)
{
    if (!error)
        return {{"error_message", ""}};
    // The message is the error's debug description, which holds more than its plain description;
    // the tests find the error domain in it too.
    return {{"error_message", error->debugDescription()}, {"error_code", error->code()}};
}

std::optional<platform::Dictionary> DVALogbookCommandParameters(std::string_view logbookID,
                                                                const platform::Dictionary& event)
{
    if (event.isEmpty() || logbookID.empty())
        return std::nullopt;
    // The monotonic count is in milliseconds and is divided by 1000, so 1500 becomes 1.5 seconds.
    return platform::Dictionary{
        {"id", logbookID},
        {"params", event},
        {"awake_timeinterval_since_boot_sec", static_cast<double>(DVAMonotonicMilliseconds()) / 1000.0},
        {"timeinterval_since_boot_sec", DVASecondsSinceBoot()},
    };
}

} // namespace ads
