#pragma once

// What the process's allocator keeps of freed memory. The C library's allocator serves each thread that
// allocates while others do from a pool (an arena) of its own, up to eight a core, and keeps what is
// freed in each for later: with the media pipelines' and web engine's many short-lived threads and
// large short-lived buffers (a video read of a mebibyte, a screen-sized layer), freed memory spread over
// dozens of pools and between blocks still in use grows for as long as the app is used. Two pools, and
// the freed pages given back once the app has been quiet a moment, hold the app's resident memory where
// its heap in use is.

#include "platform/foundation/WeakPtr.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class Timer;

// Keeps the allocator to two pools. First thing in main(): a thread that allocated before keeps the
// limit from taking effect.
void limitAllocatorPools();
// Gives the system back every page the allocator holds of freed memory. It holds the allocator's locks
// while it walks them, some milliseconds over a large heap: for quiet times.
void releaseFreedMemory();

// Releases freed memory once, when nothing has happened for a quiet spell after the last activity
// (each noteActivity() moves that moment on): one timer while the app is busy, none at rest. Main
// thread only; its timer holds it weakly.
class FreedMemoryRelease final : public Weakable {
public:
    explicit FreedMemoryRelease(std::chrono::milliseconds quietSpell,
                                std::function<void()> release = releaseFreedMemory);
    ~FreedMemoryRelease() override;
    FreedMemoryRelease(const FreedMemoryRelease&) = delete;
    FreedMemoryRelease& operator=(const FreedMemoryRelease&) = delete;

    void noteActivity();

private:
    void scheduleCheck(std::chrono::milliseconds delay);
    void check();

    const std::chrono::milliseconds m_quietSpell;
    const std::function<void()> m_release;
    std::int64_t m_lastActivity{0};
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
