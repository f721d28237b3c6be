#pragma once

#include <mutex>
#include <utility>

// A once-guard: callOnce(flag, function) runs `function` the first time it is called with `flag`;
// every later call, on any thread, returns only once that first run has finished, so its effects
// are visible to all callers. A flag is usually a function-local static or a member next to what it
// guards. Calling callOnce on a flag from inside its own function deadlocks.

namespace platform {

class OnceFlag {
public:
    OnceFlag() = default;
    OnceFlag(const OnceFlag&) = delete;
    OnceFlag& operator=(const OnceFlag&) = delete;

private:
    template<typename Function> friend void callOnce(OnceFlag& flag, Function&& function);

    std::once_flag m_flag;
};

template<typename Function> void callOnce(OnceFlag& flag, Function&& function)
{
    std::call_once(flag.m_flag, std::forward<Function>(function));
}

} // namespace platform
