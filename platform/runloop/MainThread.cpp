#include "platform/runloop/MainThread.h"

#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

bool isMainThread()
{
    // The first thread's id equals the process id. Cached per thread: a thread never changes
    // its id, and the check sits on hot paths such as every main-queue dispatch.
    static thread_local const bool t_isMainThread = gettid() == getpid();
    return t_isMainThread;
}

void reportNotOnMainThread(const char* function)
{
    std::fprintf(stderr, "%s must be called on the main thread\n", function);
    std::abort();
}

} // namespace platform
