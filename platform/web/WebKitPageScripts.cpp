/*
 * Bridges WebKitGTK's asynchronous script calls to the app's ScriptCompletion. scriptCallback puts
 * a completion in a heap PendingScript, and finishScript takes it back and frees it when the
 * engine answers. finishScript reports an unsupported result as scriptResultUnsupportedCode, any
 * other failure as code 4, and a value as a Value read from its JSON.
 */
#include "platform/web/WebKitPageScripts.h"

#include "platform/foundation/Json.h"

#include <memory>
#include <string>

namespace platform {

// isFunctionCall must match the engine call that was started, because function calls and
// evaluations have different finish calls.
struct PendingScript {
    ScriptCompletion completion;
    bool isFunctionCall{false};
};

namespace {

void finishScript(GObject* source, GAsyncResult* result, gpointer data)
{
    // Taking ownership here frees the pending script on every return path below.
    std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
    GError* error = nullptr;
    JSCValue* value = pending->isFunctionCall
                          ? webKitEngine().webkit_web_view_call_async_javascript_function_finish(
                                reinterpret_cast<WebKitWebView*>(source), result, &error)
                          : webKitEngine().webkit_web_view_evaluate_javascript_finish(
                                reinterpret_cast<WebKitWebView*>(source), result, &error);
    // The script ran, but its result has no form the engine can hand back, so it gets its own code
    // rather than the exception code.
    if (!value && g_error_matches(error, webKitEngine().webkit_javascript_error_quark(),
                                  WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)) {
        g_clear_error(&error);
        pending->completion(Error("WKErrorDomain", scriptResultUnsupportedCode,
                                  "JavaScript execution returned a result of an unsupported type"));
        return;
    }
    if (!value) {
        // Without a GError, the message falls back to "no result".
        std::string message = error ? error->message : "no result";
        g_clear_error(&error);
        pending->completion(Error("WKErrorDomain", 4, "A JavaScript exception occurred: " + message));
        return;
    }
    auto converted = valueFromScript(value);
    g_object_unref(value);
    pending->completion(std::move(converted));
}

} // namespace

Value valueFromScript(JSCValue* value)
{
    // Null and undefined both give an empty Value, and any other value goes through its JSON text.
    if (!value || webKitEngine().jsc_value_is_undefined(value))
        return Value();
    Value result;
    // A value with no JSON text, or text that fails to parse, leaves the result empty.
    if (char* json = webKitEngine().jsc_value_to_json(value, 0)) {
        auto parsed = parseJson(json);
        if (!parsed.isError())
            result = parsed.releaseValue();
        g_free(json);
    }
    return result;
}

std::pair<GAsyncReadyCallback, PendingScript*> scriptCallback(ScriptCompletion completion,
                                                              bool isFunctionCall)
{
    // No completion means no callback is registered and nothing is allocated.
    if (!completion)
        return {nullptr, nullptr};
    return {finishScript, new PendingScript{std::move(completion), isFunctionCall}};
}

// The engine reads a floating arguments variant without ever taking it, so it would never be freed: it
// is held across the call.
void callAsyncFunction(WebKitWebView* view, std::string_view body, GVariantBuilder& arguments,
                       GAsyncReadyCallback callback, gpointer data)
{
    GVariant* held = g_variant_ref_sink(g_variant_builder_end(&arguments));
    webKitEngine().webkit_web_view_call_async_javascript_function(
        view, body.data(), static_cast<gssize>(body.size()), held, nullptr, nullptr, nullptr, callback, data);
    g_variant_unref(held);
}

} // namespace platform
