/*
 * Holds one script context reached through the loaded engine module's function table. makeContext
 * creates the context and exposes a native function whose calls pass through bridge to the Host.
 * It then runs the shim source, and the object it returns becomes m_shim, which receives handler
 * names and state through callShim. evaluate and callFunction each hold their own reference to the
 * context during the call. They then pass the result to finishCall, which turns it into JSON text
 * and sends any exception to the Host through takeException.
 */
#include "platform/web/ScriptOnlyScriptContext.h"

#include "platform/foundation/Json.h"
#include "platform/web/EngineModules.h"
#include "platform/web/ScriptOnlyShim.h"

#include <utility>

namespace platform {

namespace {

const ScriptEngineFunctions& engine()
{
    return scriptEngine();
}

// Called by the engine as native(command, payload), with `context` being this object. Null strings
// become "" and "null". The answer is a local string, so a newly allocated copy is returned.
char* bridgeCall(const char* command, const char* payload, gpointer context)
{
    auto answer = static_cast<ScriptOnlyScriptContext*>(context)->bridge(command ? command : "",
                                                                         payload ? payload : "null");
    return g_strdup(answer.c_str());
}

Error scriptError(std::string text)
{
    return Error("WKErrorDomain", 4, std::move(text));
}

} // namespace

ScriptOnlyScriptContext::ScriptOnlyScriptContext(Host host) : m_host(std::move(host)) {}

ScriptOnlyScriptContext::~ScriptOnlyScriptContext()
{
    releaseContext();
}

std::string ScriptOnlyScriptContext::bridge(const std::string& command, const std::string& payload)
{
    return m_host.bridge(command, payload);
}

void ScriptOnlyScriptContext::makeContext(const std::string& href, const std::string& state,
                                          const std::vector<std::string>& messageHandlerNames)
{
    // A second makeContext first drops the previous document's shim and context, so none of that
    // document's state carries over.
    releaseContext();
    m_context = engine().jsc_context_new();
    m_sourceURL = href;
    // The function takes two strings and returns one. It passes `this` to bridgeCall, which is why
    // the destructor releases the context.
    JSCValue* native =
        engine().jsc_value_new_function(m_context, "native", G_CALLBACK(bridgeCall), this, nullptr,
                                        G_TYPE_STRING, 2, G_TYPE_STRING, G_TYPE_STRING);
    JSCValue* install = engine().jsc_context_evaluate(m_context, scriptOnlyShimSource(), -1);
    // The shim source evaluates to a function; calling it with native produces the shim object.
    m_shim = engine().jsc_value_function_call(install, engine().jsc_value_get_type(), native, G_TYPE_NONE);
    g_object_unref(install);
    g_object_unref(native);
    // If the install threw, the exception is logged here and also reported to the host. If no shim
    // came back, the callShim calls below do nothing.
    if (auto failure = takeException())
        g_warning("ScriptOnlyWebView: the page shim failed: %s", failure->c_str());
    // Each handler name is sent as a JSON string, for example log becomes "log". The state is set
    // last.
    for (const auto& name : messageHandlerNames)
        callShim("addMessageHandler", {toJson(Value(name))});
    callShim("setState", {state});
}

void ScriptOnlyScriptContext::releaseContext()
{
    // std::exchange nulls each pointer before it is unreffed, so a second release, as makeContext
    // followed by the destructor can cause, does nothing.
    if (m_shim)
        g_object_unref(std::exchange(m_shim, nullptr));
    if (m_context)
        g_object_unref(std::exchange(m_context, nullptr));
}

ErrorOr<std::string> ScriptOnlyScriptContext::evaluate(const std::string& source,
                                                       const std::string& sourceURL)
{
    if (!m_context)
        return scriptError("the page has no script context");
    // Held across the call: the context must outlive its own run.
    JSCContext* context = static_cast<JSCContext*>(g_object_ref(m_context));
    // The length is passed explicitly, so the whole source runs even if it holds a NUL byte. Line
    // numbers in exception reports start at 1.
    JSCValue* result = engine().jsc_context_evaluate_with_source_uri(
        context, source.data(), static_cast<gssize>(source.size()), sourceURL.c_str(), 1);
    return finishCall(context, result);
}

void ScriptOnlyScriptContext::runForEffects(const std::string& source, const std::string& sourceURL)
{
    // What it throws reaches the host; nothing waits for its value.
    (void)evaluate(source, sourceURL);
}

void ScriptOnlyScriptContext::callShim(const std::string& entryPoint,
                                       const std::vector<std::string>& argumentsJson)
{
    // Calls with no context or no shim are dropped without any report.
    if (!m_context || !m_shim)
        return;
    std::vector<JSCValue*> arguments;
    for (const auto& json : argumentsJson)
        arguments.push_back(engine().jsc_value_new_from_json(m_context, json.c_str()));
    JSCValue* result = engine().jsc_value_object_invoke_methodv(
        m_shim, entryPoint.c_str(), static_cast<guint>(arguments.size()), arguments.data());
    for (auto* argument : arguments)
        g_object_unref(argument);
    if (result)
        g_object_unref(result);
    // The result is discarded; an exception, if any, goes only to the host.
    takeException();
}

ErrorOr<std::string> ScriptOnlyScriptContext::callFunction(const std::string& functionPath,
                                                           const std::string& argumentsJson)
{
    if (!m_context)
        return scriptError("the page has no script context");
    // Walks the dotted path from the global object. For "JSON.stringify", holder becomes JSON and
    // method is "stringify". For "x.y" where x is undefined, the loop stops on a non-object and
    // the check below reports "TypeError: x.y is not a function".
    JSCContext* context = static_cast<JSCContext*>(g_object_ref(m_context));
    JSCValue* holder = engine().jsc_context_get_global_object(context);
    std::string_view path = functionPath;
    while (true) {
        auto dot = path.find('.');
        if (dot == std::string_view::npos)
            break;
        JSCValue* next =
            engine().jsc_value_object_get_property(holder, std::string(path.substr(0, dot)).c_str());
        // Each property read returns a new reference, so the previous holder is released at every
        // step.
        g_object_unref(holder);
        holder = next;
        path.remove_prefix(dot + 1);
        if (!engine().jsc_value_is_object(holder))
            break;
    }
    std::string method(path);
    JSCValue* function = engine().jsc_value_is_object(holder)
                             ? engine().jsc_value_object_get_property(holder, method.c_str())
                             : nullptr;
    if (!function || !engine().jsc_value_is_function(function)) {
        if (function)
            g_object_unref(function);
        g_object_unref(holder);
        g_object_unref(context);
        return scriptError("TypeError: " + functionPath + " is not a function");
    }
    // The function is only checked here. The call goes through invoke_method on holder, so `this`
    // is the holder, as in console.log.
    g_object_unref(function);

    // argumentsJson must be a JSON array, and its length gives the count: "[1,\"a\"]" gives 2. For
    // an object such as "{}", length is undefined, which converts to 0, so no arguments are
    // passed.
    JSCValue* argumentArray = engine().jsc_value_new_from_json(context, argumentsJson.c_str());
    std::vector<JSCValue*> arguments;
    JSCValue* length = engine().jsc_value_object_get_property(argumentArray, "length");
    auto count = static_cast<guint>(engine().jsc_value_to_int32(length));
    g_object_unref(length);
    for (guint index = 0; index < count; ++index)
        arguments.push_back(engine().jsc_value_object_get_property_at_index(argumentArray, index));
    g_object_unref(argumentArray);

    JSCValue* result =
        engine().jsc_value_object_invoke_methodv(holder, method.c_str(), count, arguments.data());
    for (auto* argument : arguments)
        g_object_unref(argument);
    g_object_unref(holder);
    return finishCall(context, result);
}

std::optional<std::string> ScriptOnlyScriptContext::takeException(JSCContext* context)
{
    // Null means the current context. finishCall passes the context the call ran in, which it
    // holds a reference to.
    if (!context)
        context = m_context;
    JSCException* exception = context ? engine().jsc_context_get_exception(context) : nullptr;
    if (!exception)
        return std::nullopt;
    char* report = engine().jsc_exception_report(exception);
    std::string text = report ? report : "exception";
    g_free(report);
    // Cleared so that the next call does not see this exception again.
    engine().jsc_context_clear_exception(context);
    // Also reported when the caller returns the exception as an error, so an evaluate that throws
    // produces both a console message and an error answer.
    m_host.exceptionLeft(text);
    return text;
}

ErrorOr<std::string> ScriptOnlyScriptContext::finishCall(JSCContext* context, JSCValue* result)
{
    auto failure = takeException(context);
    std::string json;
    if (result) {
        // undefined, and a value that to_json returns no text for, both give empty text, which the
        // view's thread reads as null.
        if (!engine().jsc_value_is_undefined(result)) {
            if (char* text = engine().jsc_value_to_json(result, 0)) {
                json = text;
                g_free(text);
            }
        }
        g_object_unref(result);
    }
    // Releases the reference that evaluate or callFunction took before the call.
    g_object_unref(context);
    if (failure)
        return scriptError(*failure);
    return json;
}

} // namespace platform
