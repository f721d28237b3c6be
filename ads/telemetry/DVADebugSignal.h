#pragma once

// Sends debug data of an ad slot to the URL of the "debug_signal_data_url" setting while the SDK's
// debug mode is on (the debug options menu switches it). The linked device's identifier goes along
// only when that URL is https. Any thread.

#include "platform/foundation/URL.h"

#include <optional>
#include <string>

namespace ads {

// The URL the signal is sent to; nothing when debug mode is off, no usable URL is set or there is no
// debug data.
std::optional<platform::URL> DVADebugSignalURL(const std::optional<std::string>& adSlotPath,
                                               const std::string& debugData);

void DVASendDebugSignal(const std::optional<std::string>& adSlotPath, const std::string& debugData);

} // namespace ads
