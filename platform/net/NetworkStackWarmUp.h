#pragma once

// Makes GIO's process-wide networking pieces on a thread of their own: the network monitor, the proxy
// resolver, the classes a first request sets up, and the TLS backend with its certificate database. Each
// loads modules or reads files the first time anything asks for it (tens of milliseconds; the certificates
// take longest), and the first reachability check or request would otherwise ask on the main thread. Asking
// again later, from any thread, answers the ones already made (or waits for the one being made).
//
// Once per process; any thread; returns at once.

namespace platform {

void warmUpNetworkStackInBackground();

} // namespace platform
