#pragma once

// ScriptHostProcess: one running script host (ScriptHostMain.cpp), the process a script-only web view's
// page runs its scripts in, and the view's end of the channel to it. Found next to the web engines'
// modules (EngineModules.h); it dies with the thread that started it, and with this object, which ends
// it and waits for its end.
//
// Made and destroyed on the view's script thread; kill() may be called from any thread.

#include "platform/foundation/ErrorOr.h"
#include "platform/web/ScriptHostChannel.h"

#include <memory>
#include <sys/types.h>

namespace platform {

class ScriptHostProcess {
public:
    // The error says why no host could be started.
    static ErrorOr<std::unique_ptr<ScriptHostProcess>> spawn(bool javaScriptEnabled);
    ~ScriptHostProcess();
    ScriptHostProcess(const ScriptHostProcess&) = delete;
    ScriptHostProcess& operator=(const ScriptHostProcess&) = delete;

    ScriptHostChannel& channel() { return m_channel; }
    pid_t pid() const { return m_pid; }
    // Ends the process at once, whatever it is running; what waits on the channel then hears it closed.
    void kill() const;

private:
    ScriptHostProcess(pid_t, int socket);

    const pid_t m_pid;
    ScriptHostChannel m_channel;
};

} // namespace platform
