#pragma once

// ScriptOnlyScriptThread: the thread a script-only view's scripts run on, and the JavaScript context it
// owns; private to the script-only engine (ScriptOnlyWebView.h). Shared-owned by its view and by the
// running thread, so a thread its view abandoned lives until its script returns. The JavaScriptCore
// objects are made, used and released on the thread only; m_view is the main thread's only; the rest is
// guarded by m_mutex.
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;

namespace platform {

class ScriptOnlyWebView;

class ScriptOnlyScriptThread : public std::enable_shared_from_this<ScriptOnlyScriptThread> {
    struct PrivateTag {};

public:
    using Job = std::function<void(ScriptOnlyScriptThread&)>;
    struct Activity {
        // A job is running and not waiting for the main thread to answer it.
        bool isRunningScript{false};
        bool hasWork{false};
        // Moves whenever a job starts or ends, or the script calls the bridge.
        std::uint64_t progress{0};
    };

    ScriptOnlyScriptThread(PrivateTag, ScriptOnlyWebView&, bool javaScriptEnabled);

    static std::shared_ptr<ScriptOnlyScriptThread> start(ScriptOnlyWebView&, bool javaScriptEnabled);

    // Main thread from here to abandon().
    void post(Job, std::optional<std::uint64_t> generation);
    void setGeneration(std::uint64_t generation);
    Activity activity();

    // Drops the work not yet started and cuts the view loose: nothing reaches it from here on, no script
    // starts, and a script waiting for an answer gets the default one. A thread inside a script or still
    // loading the engine finishes (or not) on its own; any other is joined, so it has let go of its context
    // before the view is gone (a thread left to end on its own may still be tearing its engine down when
    // the process exits).
    void abandon();

    // Script thread from here on.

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
    // What the page's script asks of the native side through the shim; answered with JSON text.
    std::string bridge(const std::string& command, const std::string& payload);

private:
    struct QueuedJob {
        Job job;
        std::optional<std::uint64_t> generation;
    };

    // Brackets a call that runs page script, which may never return. Nothing runs once the thread is
    // abandoned: the scope is then false.
    class ScriptScope {
    public:
        explicit ScriptScope(ScriptOnlyScriptThread& thread)
            : m_thread(thread), m_entered(thread.enterScript())
        {
        }
        ScriptScope(const ScriptScope&) = delete;
        ScriptScope& operator=(const ScriptScope&) = delete;
        ~ScriptScope()
        {
            if (m_entered)
                m_thread.leaveScript();
        }
        explicit operator bool() const { return m_entered; }

    private:
        ScriptOnlyScriptThread& m_thread;
        const bool m_entered;
    };

    void run();
    bool enterScript();
    void leaveScript();
    // Loads the engine here rather than on the main thread (mapping JavaScriptCore takes tens of
    // milliseconds), then has the main thread make the process's first virtual machine: JavaScriptCore
    // takes the first thread that uses it for its main thread, and the WebKitGTK engine expects the real
    // one. False when the engine cannot be had or the view let go of this thread meanwhile.
    bool startEngine();
    void markEngineReady();
    void runMainActions();
    // The exception the last call left, cleared; logged to the view's console messages, so a caller that
    // has nobody to answer may drop it.
    std::optional<Error> takeException(JSCContext* = nullptr);
    // The call's result, or the exception it left; lets go of both and of the reference to the context
    // the call held.
    ErrorOr<Value> finishCall(JSCContext*, JSCValue* result);
    static Value takeResult(JSCValue* result);
    static Error scriptExceptionError(const std::string& message);

    const bool m_javaScriptEnabled;
    std::thread m_thread;

    Mutex m_mutex;
    ConditionVariable m_wake;
    std::deque<QueuedJob> m_jobs GUARDED_BY(m_mutex);
    std::deque<std::function<void(ScriptOnlyWebView&)>> m_toMain GUARDED_BY(m_mutex);
    std::map<std::uint64_t, std::string> m_answers GUARDED_BY(m_mutex);
    std::uint64_t m_lastCall GUARDED_BY(m_mutex){0};
    std::uint64_t m_generation GUARDED_BY(m_mutex){0};
    std::uint64_t m_progress GUARDED_BY(m_mutex){0};
    bool m_inJob GUARDED_BY(m_mutex){false};
    // Calls into page script under way on the thread, nested through the bridge.
    int m_scriptDepth GUARDED_BY(m_mutex){0};
    bool m_waitingForMain GUARDED_BY(m_mutex){false};
    bool m_abandoned GUARDED_BY(m_mutex){false};
    bool m_engineReady GUARDED_BY(m_mutex){false};

    // Script thread only.
    JSCContext* m_context{nullptr};
    JSCValue* m_shim{nullptr};
    std::string m_sourceURL;

    // Main thread only.
    ScriptOnlyWebView* m_view;
};

} // namespace platform
