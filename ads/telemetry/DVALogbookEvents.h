#pragma once

// The event log's records: an event is a dictionary with one key, the reporting component, whose value
// is the payload ({"slot": {"loading_started": 1}}); a command record wraps one event with the logbook id
// of the logger that sends it and two time stamps taken when the record is made. Stateless; any thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ads {

// The id records carry while a buffered logger holds them; the sending logger puts its own in.
inline constexpr std::string_view kDVALogbookBufferedID = "buffered";

// {key: value}; nothing when the key is empty or there is no value.
std::optional<platform::Dictionary> DVALogbookEventWithValue(std::string_view key,
                                                             const std::optional<platform::Value>& value);
// {name: {subname: 1}}; nothing when the name is empty or there is no subname.
std::optional<platform::Dictionary> DVALogbookEventWithName(std::string_view name,
                                                            const std::optional<std::string>& subname);
// {"error_message": the error's full text, "error_code": its code}; without an error, only an empty
// message.
platform::Dictionary DVALogbookErrorParameters(const platform::Error* error);

// {"id", "params", "awake_timeinterval_since_boot_sec", "timeinterval_since_boot_sec"}; nothing when the
// event has no entries or the id is empty.
std::optional<platform::Dictionary> DVALogbookCommandParameters(std::string_view logbookID,
                                                                const platform::Dictionary& event);

} // namespace ads
