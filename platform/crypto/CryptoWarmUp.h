#pragma once

// Has OpenSSL loaded and set itself up on a thread of its own: its module, its configuration and its
// providers, which it maps and reads the first time anything asks for a digest (about ten milliseconds)
// and which the SDK's first main-thread work would otherwise wait for. Later calls, from any thread, find it
// ready (or wait for it to be).
//
// Once per process; any thread; returns at once.

namespace platform {

void warmUpCryptoInBackground();

} // namespace platform
