#pragma once

#include <chrono>
#include <functional>

// Helpers for tests that exercise the main run loop (test support: platform_runloop_testsupport).
// Main thread only.
//
// Time in tests moves by ScopedManualClock; these helpers only let the loop run work that is ready
// now, or that other threads are about to post. The watchdog is real time, so a missed callback
// fails the test instead of hanging it. Under the thread sanitizer every watchdog is four times longer.

namespace platform {

// Iterates the main loop until `condition` holds (checked before every iteration) or the real-time
// watchdog expires. Answers whether the condition held.
bool spinUntil(std::function<bool()> condition, std::chrono::milliseconds watchdog = std::chrono::seconds(5));

// Lets the main loop block waiting for its sources, as the application's loop does, until `condition`
// holds (checked after every dispatch) or the real-time watchdog expires. Nothing else wakes the loop,
// so a test sees whether work posted from another thread wakes it. Answers whether the condition held.
bool blockUntil(std::function<bool()> condition,
                std::chrono::milliseconds watchdog = std::chrono::seconds(5));

// Iterates the main loop for `realTime`; for the rare test that must show something does NOT happen.
void spinFor(std::chrono::milliseconds realTime);

// Runs everything ready on the main loop without waiting, including work that work posts.
void drainMainLoop();

} // namespace platform
