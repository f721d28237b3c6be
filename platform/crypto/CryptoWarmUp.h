#pragma once

// Has OpenSSL set itself up on a thread of its own: its configuration and providers, which it reads
// the first time anything asks for a digest (about ten milliseconds) and which the SDK's first
// main-thread work would otherwise wait for. Later calls, from any thread, find it ready (or wait for
// it to be).
//
// Once per process; any thread; returns at once.

namespace platform {

void warmUpCryptoInBackground();

} // namespace platform
