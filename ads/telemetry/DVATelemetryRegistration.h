#pragma once

// Registers with the foundation everything the telemetry library implements for it (the pinger, the
// crash reporter), and makes the ad server's "/csi" the built-in CSI report server and its
// "/pagead/gen_204" the crash report endpoint. Called once by the SDK's start-up, on
// the main thread.

#include "ads/foundation/DVAAdServer.h"

#include <optional>

namespace ads {

void registerTelemetry(const std::optional<DVAAdServer>& adServer);

} // namespace ads
