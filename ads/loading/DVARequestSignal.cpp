/*
 * Keeps the process's one signal routine and turns its answer into a one-entry dictionary.
 * registration() holds the routine and whether it has been primed. DVACreateRdiimSignalDictionary
 * primes it on first use, reads the server switch, then checks the answer's shape. The testing
 * setter swaps the routine and clears the primed flag, so the next read primes the new one.
 */
#include "ads/loading/DVARequestSignal.h"

#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVARequest.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// With this routine fill always answers false, so the dictionary is always nothing.
class NoSignalRoutine : public DVARequestSignalRoutine {
public:
    void prime(const std::string&) override {}
    bool fill(std::string&, bool) override { return false; }
};

struct Registration {
    std::shared_ptr<DVARequestSignalRoutine> routine = std::make_shared<NoSignalRoutine>();
    bool primed{false};
};

// Main thread only, like everything here.
Registration& registration()
{
    // Allocated once and never deleted, so no destructor runs for it at process exit.
    static auto* s_registration = new Registration;
    return *s_registration;
}

} // namespace

std::optional<platform::Dictionary> DVACreateRdiimSignalDictionary()
{
    MAIN_THREAD_ONLY();
    auto& current = registration();
    // Priming runs on the first read after start-up or after each routine swap, never again until
    // the next swap.
    if (!current.primed) {
        current.routine->prime(DVARequest::sdkVersion());
        current.primed = true;
    }
    bool enabled = DVASettingsBool("dvas:rdiim_signal", true);

    std::string signal;
    if (!current.routine->fill(signal, enabled))
        return std::nullopt;
    auto separator = signal.find('=');
    // Exactly one '=' is allowed: "ms=a=b" finds a second '=' after the first and yields nothing.
    if (separator == std::string::npos || signal.find('=', separator + 1) != std::string::npos)
        return std::nullopt;
    std::string name = signal.substr(0, separator);
    std::string value = signal.substr(separator + 1);
    // "ms=" leaves an empty value and "=AbC" an empty name; both yield nothing.
    if (name.empty() || value.empty())
        return std::nullopt;
    return platform::Dictionary{{std::move(name), std::move(value)}};
}

void DVASetRequestSignalRoutineForTesting(std::shared_ptr<DVARequestSignalRoutine> routine)
{
    MAIN_THREAD_ONLY();
    auto& current = registration();
    current.routine = routine ? std::move(routine) : std::make_shared<NoSignalRoutine>();
    current.primed = false;
}

} // namespace ads
