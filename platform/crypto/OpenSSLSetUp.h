#pragma once

// Shared inside platform/crypto: every way into OpenSSL first has it set up to stay so until the
// process's very end. OpenSSL would otherwise tear itself down at exit while a thread of ours may still
// be drawing random bytes or hashing (a report sent as the process ends), and that thread would
// crash the end; the process's end frees OpenSSL's memory all the same. Only the first set-up of the
// process chooses, so each entry point asks before anything else reaches OpenSSL.
//
// Any thread; cheap after the first call.

namespace platform {

void setUpOpenSSL();

} // namespace platform
