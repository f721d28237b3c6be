#pragma once

// Makes GIO's process-wide networking pieces on threads of their own. Each loads modules or reads files
// the first time anything asks for it (tens of milliseconds), and the first reachability check or request
// would otherwise ask on the main thread. Asking again later, from any thread, answers the ones already
// made (or waits for the one being made).
// - warmUpNetworkStackInBackground: the network thread, the network monitor, the proxy resolver and the
//   classes a first request sets up, which every request needs;
// - warmUpTlsInBackground: libsoup (its module, loaded with a dozen libraries) and the TLS backend with
//   its certificate database, which only a secure connection needs and which takes longest (the
//   certificates), so that a launch can leave them until the app is up. Only in a process that warmed up
//   its network stack (the app; not a test that makes a request).
//
// Each once per process; any thread; returns at once.
//
// waitForWarmedUpNetworkMonitor returns once the warm-up has made the network monitor (at once in a
// process that started no warm-up). Asking GIO for it while the warm-up still makes it would also wait,
// but GIO wakes such a waiter at every type any thread sets up meanwhile (hundreds, as its modules load):
// each wake-up is work for the waiting thread, the main thread among them.

namespace platform {

void warmUpNetworkStackInBackground();
void warmUpTlsInBackground();
void waitForWarmedUpNetworkMonitor();

} // namespace platform
