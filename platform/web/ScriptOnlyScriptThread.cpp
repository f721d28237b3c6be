#include "platform/web/ScriptOnlyScriptThread.h"

#include "platform/foundation/Json.h"
#include "platform/runloop/RunLoop.h"
#include "platform/web/EngineModules.h"
#include "platform/web/ScriptOnlyShim.h"
#include "platform/web/ScriptOnlyWebView.h"

#include <atomic>

namespace platform {

namespace {

const ScriptEngineFunctions& engine()
{
    return scriptEngine();
}

char* bridgeCall(const char* command, const char* payload, gpointer thread)
{
    auto answer = static_cast<ScriptOnlyScriptThread*>(thread)->bridge(command ? command : "",
                                                                       payload ? payload : "null");
    return g_strdup(answer.c_str());
}

// Set on the main thread once it has made the process's first virtual machine.
std::atomic<bool> s_engineStarted{false};

} // namespace

ScriptOnlyScriptThread::ScriptOnlyScriptThread(PrivateTag, ScriptOnlyWebView& view, bool javaScriptEnabled)
    : m_javaScriptEnabled(javaScriptEnabled), m_view(&view)
{
}

std::shared_ptr<ScriptOnlyScriptThread> ScriptOnlyScriptThread::start(ScriptOnlyWebView& view,
                                                                      bool javaScriptEnabled)
{
    auto thread = std::make_shared<ScriptOnlyScriptThread>(PrivateTag{}, view, javaScriptEnabled);
    thread->m_thread = std::thread([thread] { thread->run(); });
    return thread;
}

void ScriptOnlyScriptThread::post(Job job, std::optional<std::uint64_t> generation)
{
    {
        MutexLocker lock(m_mutex);
        m_jobs.push_back({std::move(job), generation});
    }
    m_wake.notifyAll();
}

void ScriptOnlyScriptThread::setGeneration(std::uint64_t generation)
{
    MutexLocker lock(m_mutex);
    m_generation = generation;
}

ScriptOnlyScriptThread::Activity ScriptOnlyScriptThread::activity()
{
    MutexLocker lock(m_mutex);
    return {m_inJob && !m_waitingForMain, m_inJob || !m_jobs.empty(), m_progress};
}

void ScriptOnlyScriptThread::abandon()
{
    m_view = nullptr;
    bool isBusy;
    // Destroyed outside the lock: they may hold references to this thread.
    std::deque<std::function<void(ScriptOnlyWebView&)>> undelivered;
    {
        MutexLocker lock(m_mutex);
        m_abandoned = true;
        m_jobs.clear();
        undelivered.swap(m_toMain);
        isBusy = m_scriptDepth > 0 || !m_engineReady;
    }
    m_wake.notifyAll();
    if (isBusy)
        m_thread.detach();
    else
        m_thread.join();
}

void ScriptOnlyScriptThread::makeContext(const std::string& href, const std::string& state,
                                         const std::vector<std::string>& messageHandlerNames)
{
    releaseContext();
    m_context = engine().jsc_context_new();
    m_sourceURL = href;
    ScriptScope script(*this);
    if (!script)
        return;
    JSCValue* native =
        engine().jsc_value_new_function(m_context, "native", G_CALLBACK(bridgeCall), this, nullptr,
                                        G_TYPE_STRING, 2, G_TYPE_STRING, G_TYPE_STRING);
    JSCValue* install = engine().jsc_context_evaluate(m_context, scriptOnlyShimSource(), -1);
    m_shim = engine().jsc_value_function_call(install, engine().jsc_value_get_type(), native, G_TYPE_NONE);
    g_object_unref(install);
    g_object_unref(native);
    if (auto failure = takeException())
        g_warning("ScriptOnlyWebView: the page shim failed: %s", failure->localizedDescription().c_str());
    for (const auto& name : messageHandlerNames)
        callShim("addMessageHandler", {toJson(Value(name))});
    callShim("setState", {state});
}

void ScriptOnlyScriptThread::releaseContext()
{
    if (m_shim)
        g_object_unref(std::exchange(m_shim, nullptr));
    if (m_context)
        g_object_unref(std::exchange(m_context, nullptr));
}

ErrorOr<Value> ScriptOnlyScriptThread::evaluate(const std::string& source, const std::string& sourceURL)
{
    if (!m_context)
        return scriptExceptionError("the page has no script context");
    ScriptScope script(*this);
    if (!script)
        return scriptExceptionError("the page was closed");
    // Held across the call: the context must outlive its own run.
    JSCContext* context = static_cast<JSCContext*>(g_object_ref(m_context));
    JSCValue* result = engine().jsc_context_evaluate_with_source_uri(
        context, source.data(), static_cast<gssize>(source.size()), sourceURL.c_str(), 1);
    return finishCall(context, result);
}

void ScriptOnlyScriptThread::runForEffects(const std::string& source, const std::string& sourceURL)
{
    ScriptScope script(*this);
    if (!m_context || !script)
        return;
    JSCContext* context = static_cast<JSCContext*>(g_object_ref(m_context));
    JSCValue* result = engine().jsc_context_evaluate_with_source_uri(
        context, source.data(), static_cast<gssize>(source.size()), sourceURL.c_str(), 1);
    if (result)
        g_object_unref(result);
    takeException(context);
    g_object_unref(context);
}

void ScriptOnlyScriptThread::callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson)
{
    ScriptScope script(*this);
    if (!m_context || !m_shim || !script)
        return;
    std::vector<JSCValue*> arguments;
    for (const auto& json : argumentsJson)
        arguments.push_back(engine().jsc_value_new_from_json(m_context, json.c_str()));
    JSCValue* result = engine().jsc_value_object_invoke_methodv(
        m_shim, entryPoint, static_cast<guint>(arguments.size()), arguments.data());
    for (auto* argument : arguments)
        g_object_unref(argument);
    if (result)
        g_object_unref(result);
    takeException();
}

ErrorOr<Value> ScriptOnlyScriptThread::callFunction(const std::string& functionPath,
                                                    const std::string& argumentsJson)
{
    if (!m_context)
        return scriptExceptionError("the page has no script context");
    ScriptScope script(*this);
    if (!script)
        return scriptExceptionError("the page was closed");
    JSCContext* context = static_cast<JSCContext*>(g_object_ref(m_context));
    JSCValue* holder = engine().jsc_context_get_global_object(context);
    std::string_view path = functionPath;
    while (true) {
        auto dot = path.find('.');
        if (dot == std::string_view::npos)
            break;
        JSCValue* next =
            engine().jsc_value_object_get_property(holder, std::string(path.substr(0, dot)).c_str());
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
        return scriptExceptionError("TypeError: " + functionPath + " is not a function");
    }
    g_object_unref(function);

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

void ScriptOnlyScriptThread::toMain(std::function<void(ScriptOnlyWebView&)> action)
{
    bool isFirst;
    {
        MutexLocker lock(m_mutex);
        isFirst = m_toMain.empty();
        m_toMain.push_back(std::move(action));
    }
    if (!isFirst)
        return;
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                      [self = shared_from_this()] { self->runMainActions(); });
}

std::string ScriptOnlyScriptThread::bridge(const std::string& command, const std::string& payload)
{
    {
        MutexLocker lock(m_mutex);
        ++m_progress;
    }
    if (command == "runScript") {
        auto source = parseJson(payload);
        if (m_javaScriptEnabled && !source.isError())
            runForEffects(source->stringValue(), m_sourceURL);
        return "null";
    }
    // The script waits for what navigations and dialogs answer; everything else it only reports.
    if (command != "navigate" && command != "dialog") {
        toMain([command, payload](ScriptOnlyWebView& view) {
            view.handleBridgeCall(command, payload, nullptr);
        });
        return "null";
    }
    std::uint64_t call;
    {
        MutexLocker lock(m_mutex);
        call = ++m_lastCall;
        m_waitingForMain = true;
    }
    toMain([self = shared_from_this(), call, command, payload](ScriptOnlyWebView& view) {
        view.handleBridgeCall(command, payload, [self, call](std::string answer) {
            {
                MutexLocker lock(self->m_mutex);
                self->m_answers.emplace(call, std::move(answer));
            }
            self->m_wake.notifyAll();
        });
    });
    MutexLocker lock(m_mutex);
    while (!m_abandoned && !m_answers.contains(call))
        m_wake.wait(m_mutex);
    m_waitingForMain = false;
    ++m_progress;
    auto answer = m_answers.extract(call);
    return answer ? std::move(answer.mapped()) : std::string("null");
}

void ScriptOnlyScriptThread::run()
{
    bool ready = startEngine();
    MutexLocker lock(m_mutex);
    // Without an engine no job can run; the view gives up on this thread as soon as it hears why.
    while (!ready && !m_abandoned)
        m_wake.wait(m_mutex);
    while (true) {
        while (!m_abandoned && m_jobs.empty())
            m_wake.wait(m_mutex);
        if (m_abandoned)
            break;
        QueuedJob next = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (next.generation && *next.generation != m_generation)
            continue;
        m_inJob = true;
        ++m_progress;
        lock.unlock();
        next.job(*this);
        lock.lock();
        m_inJob = false;
        ++m_progress;
    }
    lock.unlock();
    releaseContext();
}

bool ScriptOnlyScriptThread::enterScript()
{
    MutexLocker lock(m_mutex);
    if (m_abandoned)
        return false;
    ++m_scriptDepth;
    return true;
}

void ScriptOnlyScriptThread::leaveScript()
{
    MutexLocker lock(m_mutex);
    --m_scriptDepth;
}

bool ScriptOnlyScriptThread::startEngine()
{
    auto loaded = loadScriptEngine();
    if (loaded.isError()) {
        toMain([error = loaded.error()](ScriptOnlyWebView& view) { view.abandonScript(error); });
        return false;
    }
    if (!s_engineStarted.load(std::memory_order_acquire)) {
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [self = shared_from_this()] {
            if (!s_engineStarted.exchange(true))
                g_object_unref(engine().jsc_virtual_machine_new());
            self->markEngineReady();
        });
    } else {
        markEngineReady();
    }
    MutexLocker lock(m_mutex);
    while (!m_abandoned && !m_engineReady)
        m_wake.wait(m_mutex);
    return !m_abandoned;
}

void ScriptOnlyScriptThread::markEngineReady()
{
    {
        MutexLocker lock(m_mutex);
        m_engineReady = true;
    }
    m_wake.notifyAll();
}

void ScriptOnlyScriptThread::runMainActions()
{
    while (m_view) {
        std::function<void(ScriptOnlyWebView&)> action;
        {
            MutexLocker lock(m_mutex);
            if (m_toMain.empty())
                return;
            action = std::move(m_toMain.front());
            m_toMain.pop_front();
        }
        // The action may destroy the view, which abandons this thread and so clears m_view.
        action(*m_view);
    }
    MutexLocker lock(m_mutex);
    m_toMain.clear();
}

std::optional<Error> ScriptOnlyScriptThread::takeException(JSCContext* context)
{
    if (!context)
        context = m_context;
    JSCException* exception = context ? engine().jsc_context_get_exception(context) : nullptr;
    if (!exception)
        return std::nullopt;
    char* report = engine().jsc_exception_report(exception);
    std::string text = report ? report : "exception";
    g_free(report);
    engine().jsc_context_clear_exception(context);
    toMain([text](ScriptOnlyWebView& view) { view.m_consoleMessages.push_back(text); });
    return ScriptOnlyWebView::scriptExceptionError(text);
}

ErrorOr<Value> ScriptOnlyScriptThread::finishCall(JSCContext* context, JSCValue* result)
{
    auto failure = takeException(context);
    auto value = takeResult(result);
    g_object_unref(context);
    if (failure)
        return *failure;
    return value;
}

Value ScriptOnlyScriptThread::takeResult(JSCValue* result)
{
    if (!result)
        return Value();
    Value value;
    if (!engine().jsc_value_is_undefined(result)) {
        if (char* json = engine().jsc_value_to_json(result, 0)) {
            auto parsed = parseJson(json);
            if (!parsed.isError())
                value = parsed.releaseValue();
            g_free(json);
        }
    }
    g_object_unref(result);
    return value;
}

Error ScriptOnlyScriptThread::scriptExceptionError(const std::string& message)
{
    return ScriptOnlyWebView::scriptExceptionError(message);
}

} // namespace platform
