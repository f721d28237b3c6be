#pragma once

// Registers with the foundation everything the telemetry library implements for it: the pinger.
// Called once by the SDK's start-up, on the main thread.

namespace ads {

void registerTelemetry();

} // namespace ads
