#pragma once

// For tests only (platform_foundation_testsupport): a FIFO in place of a file, and a way to run code that
// must not wait on one. Opening a FIFO for reading waits until a writer comes, and for writing until a
// reader comes; reading it waits until the writer closes. Code that forgets this hangs, and so would its
// test: the helper runs the code on a thread of its own and, when it has not returned after a few
// seconds, lets it go by opening the FIFO as a reader (until the code returns) and coming and going as a
// writer once, so the test fails instead of hanging.

#include <filesystem>
#include <functional>

namespace platform {

// Makes a FIFO at `path`; false when it cannot.
bool makeFifoForTesting(const std::filesystem::path&);

// Runs `use` and answers whether it returned without waiting on the FIFO at `fifo`.
bool returnsWithoutWaitingOnFifo(const std::filesystem::path& fifo, const std::function<void()>& use);

} // namespace platform
