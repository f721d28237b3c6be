#pragma once

// ScriptOnlyScriptContext: the JavaScript context of one script-only page, with the page shim
// (ScriptOnlyShim.h) installed, inside the script host (ScriptHostMain.cpp). What the page's script
// asks of the native side, and the exceptions it leaves, go to its host; values come back as JSON text,
// exceptions as their report. The script engine's module must be loaded before the first context.
//
// Used on one thread only (the host's main thread).

#include "platform/foundation/ErrorOr.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;

namespace platform {

class ScriptOnlyScriptContext {
public:
    struct Host {
        // One call of the page's script to the native bridge; answered with JSON text.
        std::function<std::string(const std::string& command, const std::string& payload)> bridge;
        // An exception the page's script left, as the engine reports it.
        std::function<void(const std::string& report)> exceptionLeft;
    };

    explicit ScriptOnlyScriptContext(Host);
    ~ScriptOnlyScriptContext();
    ScriptOnlyScriptContext(const ScriptOnlyScriptContext&) = delete;
    ScriptOnlyScriptContext& operator=(const ScriptOnlyScriptContext&) = delete;

    // A fresh context for the document at `href`. `state` is the shim's first state as JSON: the page's
    // address, its size and the user agent.
    void makeContext(const std::string& href, const std::string& state,
                     const std::vector<std::string>& messageHandlerNames);
    void releaseContext();
    // The script's value as JSON text (empty for undefined), or its exception's report.
    ErrorOr<std::string> evaluate(const std::string& source, const std::string& sourceURL);
    // Runs a page's script for its effects alone, as a script element does: what it throws goes to the
    // host and nothing waits for its value.
    void runForEffects(const std::string& source, const std::string& sourceURL);
    // Calls the shim's entry point with arguments given as JSON texts.
    void callShim(const std::string& entryPoint, const std::vector<std::string>& argumentsJson);
    // Calls a function found by its dotted path from the global object with the JSON array's elements.
    ErrorOr<std::string> callFunction(const std::string& functionPath, const std::string& argumentsJson);
    // The address of the current document.
    const std::string& sourceURL() const { return m_sourceURL; }

    // The native bridge's entry; for the engine's callback only.
    std::string bridge(const std::string& command, const std::string& payload);

private:
    // The exception the last call left, cleared, and told to the host.
    std::optional<std::string> takeException(JSCContext* = nullptr);
    // The call's value as JSON text, or the exception it left; lets go of both and of the reference to
    // the context the call held.
    ErrorOr<std::string> finishCall(JSCContext*, JSCValue* result);

    Host m_host;
    JSCContext* m_context{nullptr};
    JSCValue* m_shim{nullptr};
    std::string m_sourceURL;
};

} // namespace platform
