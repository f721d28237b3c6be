#pragma once

// ScriptOnlyScriptThread: the thread that works a script-only view's page, private to the script-only
// engine (ScriptOnlyWebView.h). The page's scripts run in a script host, a process of our own
// (ScriptHostMain.cpp) that the thread starts and talks to over a channel (ScriptHostChannel.h): each
// job of the view becomes requests to the host, and what the page's script asks of the native side
// comes back to the view on the main thread. The thread waits on the host, never runs a script itself;
// so when the view gives up on a script that never returns, it ends the host, which takes the
// script's CPU with it, and the thread ends at once.
//
// Shared-owned by its view and by the running thread. m_view is the main thread's only; the rest is
// guarded by m_mutex, but the host process and its channel, which the thread alone uses.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/web/ScriptHostChannel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The phone OS's error for a page whose web content was stopped (domain "WKErrorDomain").
constexpr std::int64_t webContentTerminatedCode = 2;

class ScriptHostProcess;
class ScriptOnlyWebView;

class ScriptOnlyScriptThread : public std::enable_shared_from_this<ScriptOnlyScriptThread> {
    struct PrivateTag {};

public:
    using Job = std::function<void(ScriptOnlyScriptThread&)>;
    struct Activity {
        // A job is running and not waiting for the main thread to answer it.
        bool isRunningScript{false};
        bool hasWork{false};
        // Moves whenever a job starts or ends, or the host says anything.
        std::uint64_t progress{0};
    };

    ScriptOnlyScriptThread(PrivateTag, ScriptOnlyWebView&, bool javaScriptEnabled);
    ~ScriptOnlyScriptThread();

    static std::shared_ptr<ScriptOnlyScriptThread> start(ScriptOnlyWebView&, bool javaScriptEnabled);

    // Main thread from here to abandon().
    void post(Job, std::optional<std::uint64_t> generation);
    void setGeneration(std::uint64_t generation);
    Activity activity();

    // Drops the work not yet started, cuts the view loose (nothing reaches it from here on) and ends the
    // host, whatever its script is doing; then waits for the thread, which ends at once.
    void abandon();

    // Script thread from here on: requests to the host, each answered once the host has done it.

    // `state` is the shim's first state as JSON: the page's address, its size and the user agent.
    void makeContext(const std::string& href, const std::string& state,
                     const std::vector<std::string>& messageHandlerNames);
    void releaseContext();
    // Runs script text in the current context; an exception is logged and answered as the error.
    ErrorOr<Value> evaluate(const std::string& source, const std::string& sourceURL);
    // Runs a page's script for its effects alone, as a script element does: what it throws goes to the
    // console messages and nothing waits for its value.
    void runForEffects(const std::string& source, const std::string& sourceURL);
    void callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson);
    // Calls a function found by its dotted path from the global object with the JSON array's elements.
    ErrorOr<Value> callFunction(const std::string& functionPath, const std::string& argumentsJson);
    // Hands work to the view on the main thread, in the order it was handed over; dropped once the view
    // is gone or has given up on this thread.
    void toMain(std::function<void(ScriptOnlyWebView&)> action);

private:
    struct QueuedJob {
        Job job;
        std::optional<std::uint64_t> generation;
    };

    void run();
    // Starts the host and waits for it to load the engine. False when it cannot be had (the view hears
    // why) or the view let go of this thread meanwhile.
    bool startHost();
    // Sends a request and serves what the host asks meanwhile, until the host says it is done: the
    // answer's fields, or an error once the host has gone.
    ErrorOr<std::vector<std::string>> request(ScriptHostMessage);
    // Has the view answer a call the page's script waits on; the default answer once the view is gone.
    std::string answerOnMain(const std::string& command, const std::string& payload);
    // The host ended without being asked to (it crashed): the view hears it once.
    void hostEnded(const Error&);
    void noteProgress();
    void runMainActions();
    static ErrorOr<Value> valueOfAnswer(const ErrorOr<std::vector<std::string>>&);
    // What a call answers once the host is gone.
    static Error closedPageError();

    const bool m_javaScriptEnabled;

    Mutex m_mutex;
    ConditionVariable m_wake;
    // Made off the main thread when a worker is idle, so it may come a moment after start().
    std::thread m_thread GUARDED_BY(m_mutex);
    std::deque<QueuedJob> m_jobs GUARDED_BY(m_mutex);
    std::deque<std::function<void(ScriptOnlyWebView&)>> m_toMain GUARDED_BY(m_mutex);
    std::map<std::uint64_t, std::string> m_answers GUARDED_BY(m_mutex);
    std::uint64_t m_lastCall GUARDED_BY(m_mutex){0};
    std::uint64_t m_generation GUARDED_BY(m_mutex){0};
    std::uint64_t m_progress GUARDED_BY(m_mutex){0};
    bool m_inJob GUARDED_BY(m_mutex){false};
    bool m_waitingForMain GUARDED_BY(m_mutex){false};
    bool m_abandoned GUARDED_BY(m_mutex){false};
    // Set while the host runs, so abandon() ends it; never a process already waited for.
    ScriptHostProcess* m_runningHost GUARDED_BY(m_mutex){nullptr};

    // Script thread only.
    std::unique_ptr<ScriptHostProcess> m_host;

    // Main thread only.
    ScriptOnlyWebView* m_view;
};

} // namespace platform
