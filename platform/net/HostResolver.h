#pragma once

// HostResolver turns a host name into its addresses ("127.0.0.1", "::1") with GIO's resolver, off the main
// thread, and answers on the main thread. A failed lookup answers a CannotFindHost URL error; a cancelled one
// answers Cancelled. One lookup at a time: starting another cancels the one in flight.
//
// Owned by its caller; destroying it cancels the lookup without answering. Main thread only, but for
// resolveSynchronously.

#include "platform/foundation/ErrorOr.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class HostResolver {
public:
    using Completion = std::function<void(ErrorOr<std::vector<std::string>>)>;

    HostResolver();
    ~HostResolver();

    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    void resolve(std::string hostName, Completion);
    // The same lookup on the calling thread, which it blocks until the system resolver answers: for
    // worker threads only, never the main thread.
    static ErrorOr<std::vector<std::string>> resolveSynchronously(const std::string& hostName);
    void cancel();

private:
    struct Lookup;

    std::shared_ptr<Lookup> m_lookup;
};

} // namespace platform
