#pragma once

// The request signal: one "name=value" entry that a signal routine computes on the main thread and
// that ad requests and the foreground ping carry. The routine is primed once per process with the
// SDK version, then asked for the entry each time, with the server's switch
// "/doruva/ads/dvas:rdiim_signal" (absent: on). The built-in routine yields no signal.
//
// Main thread only. The foundation reaches DVACreateRdiimSignalDictionary through its request signal
// provider, which registerLoading() registers at start-up.

#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVARequestSignalRoutine {
public:
    virtual ~DVARequestSignalRoutine() = default;
    virtual void prime(const std::string& sdkVersion) = 0;
    // Writes "name=value" into the empty signal and answers true, or answers false.
    virtual bool fill(std::string& signal, bool enabled) = 0;
};

// {name: value}, or nothing when the routine yields no well-formed entry.
std::optional<platform::Dictionary> DVACreateRdiimSignalDictionary();

// Tests put in a routine of their own (primed again on its first use); null goes back to the
// built-in one.
void DVASetRequestSignalRoutineForTesting(std::shared_ptr<DVARequestSignalRoutine> routine);

} // namespace ads
