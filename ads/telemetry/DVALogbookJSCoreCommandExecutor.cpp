/*
 * Sets up a script-only context with a small network bridge, the logging script and an init call,
 * evaluated in that order; commands are then posted to the main thread in JSON-safe form and
 * passed to ZEVA_Logbook. When the script calls DVALogbookNetworkIOFn, the bridge posts a message
 * with a call number, and the handler builds the request, sends it and answers through
 * DVALogbookNetworkIOAnswer under the same number so the script's own callback runs. Weak
 * references keep queued commands and late replies from reaching a destroyed executor.
 */
#include "ads/telemetry/DVALogbookJSCoreCommandExecutor.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/runloop/MainThread.h"
#include "platform/web/ScriptOnlyWebView.h"

namespace ads {
namespace {

// The bridge's script half: it keeps each call's callbacks under a number, posts the ask to native code,
// and calls one callback, once, when native code answers. A callback that is not a function is skipped.
constexpr const char* kNetworkBridgeScript = R"JS((function () {
    var handler = window.webkit.messageHandlers.DVALogbookNetworkIO;
    var pending = {};
    var lastCallID = 0;
    DVALogbookNetworkIOFn = function (parameters, success, failure) {
        var callID = ++lastCallID;
        pending[callID] = { success: success, failure: failure };
        handler.postMessage({ id: callID, parameters: parameters });
    };
    DVALogbookNetworkIOAnswer = function (callID, succeeded, result) {
        var callbacks = pending[callID];
        if (!callbacks)
            return;
        delete pending[callID];
        var callback = succeeded ? callbacks.success : callbacks.failure;
        if (typeof callback === "function")
            callback(result);
    };
})();)JS";

// Calls the script's init only when the script defined it; a script without ZEVA_LogbookInit still
// loads but is never handed the network function.
constexpr const char* kInitScript =
    "if (typeof ZEVA_LogbookInit === 'function') ZEVA_LogbookInit({ netIOFn: DVALogbookNetworkIOFn });";

} // namespace

std::shared_ptr<DVALogbookJSCoreCommandExecutor>
DVALogbookJSCoreCommandExecutor::initWithScript(const std::string& script)
{
    MAIN_THREAD_ONLY();
    if (script.empty())
        return nullptr;
    auto executor = std::make_shared<DVALogbookJSCoreCommandExecutor>(
        PrivateTag{}, std::make_unique<platform::ScriptOnlyWebView>());
    auto& context = *executor->m_context;
    // The handler captures the executor weakly because the context, owned by the executor, keeps
    // the handler.
    std::weak_ptr<DVALogbookJSCoreCommandExecutor> weakExecutor = executor;
    context.addScriptMessageHandler(
        kNetworkIOMessageName, [weakExecutor](const platform::ScriptMessage& message) {
            auto strongExecutor = weakExecutor.lock();
            const auto* body = message.body.asDictionary();
            // A message whose body is not a dictionary is dropped, so that call's callbacks are
            // never answered.
            if (!strongExecutor || !body)
                return;
            strongExecutor->handleNetworkIOWithParameters(body->valueForKey("id").integerValue(),
                                                          body->valueForKey("parameters"));
        });
    // Order matters: the bridge must define DVALogbookNetworkIOFn before kInitScript passes it on,
    // and the logging script must run before its init function is looked up.
    context.evaluateJavaScript(kNetworkBridgeScript);
    context.evaluateJavaScript(script);
    context.evaluateJavaScript(kInitScript);
    return executor;
}

DVALogbookJSCoreCommandExecutor::DVALogbookJSCoreCommandExecutor(PrivateTag,
                                                                 std::unique_ptr<platform::WebView> context)
    : m_context(std::move(context))
{
}

DVALogbookJSCoreCommandExecutor::~DVALogbookJSCoreCommandExecutor() = default;

void DVALogbookJSCoreCommandExecutor::asynchronouslyExecuteCommands(const platform::Array& commands)
{
    std::weak_ptr<DVALogbookJSCoreCommandExecutor> weakSelf = weak_from_this();
    // The JSON-safe form is made on the calling thread and held by the task, which waits for the
    // main thread to reach the script.
    DVARunOnMainThread([weakSelf, commands = dva_JSONSafeArray(commands)] {
        // Commands queued for an executor that has since been destroyed are dropped.
        if (auto self = weakSelf.lock())
            self->m_context->callScriptFunction("ZEVA_Logbook", {platform::Value(commands)});
    });
}

void DVALogbookJSCoreCommandExecutor::handleNetworkIOWithParameters(std::int64_t callID,
                                                                    const platform::Value& parameters)
{
    MAIN_THREAD_ONLY();
    auto request = DVALogbookNetworkRequest(parameters);
    // A request that cannot be built is answered at once as a failure, so the script's failure
    // callback still runs.
    if (request.isError())
        return answerNetworkIO(callID, DVALogbookNetworkFailure(request.error()));
    std::weak_ptr<DVALogbookJSCoreCommandExecutor> weakSelf = weak_from_this();
    DVASendAsynchronousURLRequest(request.releaseValue(), DVABodyLoggingLevel::DigestAndLength, {},
                                  [weakSelf, callID](platform::ErrorOr<platform::URLResponseAndData> result) {
                                      // A response that arrives after the executor is gone is
                                      // dropped, and the script never hears of it.
                                      if (auto self = weakSelf.lock())
                                          self->answerNetworkIO(callID,
                                                                DVALogbookNetworkOutcomeFromResponse(result));
                                  });
}

void DVALogbookJSCoreCommandExecutor::answerNetworkIO(std::int64_t callID,
                                                      const DVALogbookNetworkOutcome& outcome)
{
    // The bridge script removes a call number once it answers it and ignores numbers it does not
    // hold, so each call's callback runs at most once.
    m_context->callScriptFunction("DVALogbookNetworkIOAnswer",
                                  {callID, outcome.succeeded, platform::Value(outcome.result)});
}

} // namespace ads
