#include "platform/web/ScriptOnlyWebView.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Mutex.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/web/EngineModules.h"
#include "platform/web/ScriptOnlyShim.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::string jsonString(const std::string& text)
{
    return toJson(Value(text));
}

const URL& aboutBlank()
{
    static const URL blank = MUST(URL::parse("about:blank"));
    return blank;
}

bool isHTTP(const URL& url)
{
    return url.scheme() == "http" || url.scheme() == "https";
}

// The phone OS's error for a page whose web content was stopped.
constexpr std::int64_t webContentTerminatedCode = 2;

Error scriptTimedOutError(const std::optional<URL>& url)
{
    Dictionary userInfo;
    if (url)
        userInfo.set(URLErrorFailingURLStringKey, url->absoluteString());
    return Error("WKErrorDomain", webContentTerminatedCode,
                 "The page's script ran longer than " +
                     std::to_string(ScriptOnlyWebView::scriptTimeLimit.count() / 1000) +
                     " seconds and was stopped.",
                 std::move(userInfo));
}

char* bridgeCall(const char* command, const char* payload, gpointer thread);

const ScriptEngineFunctions& engine()
{
    return scriptEngine();
}

// Set on the main thread once it has made the process's first virtual machine.
std::atomic<bool> s_engineStarted{false};

} // namespace

// The thread a view's scripts run on, and the JavaScript context it owns. Shared-owned by its view and by
// the running thread, so a thread its view abandoned lives until its script returns. The JavaScriptCore
// objects are made, used and released on the thread only; m_view is the main thread's only; the rest is
// guarded by m_mutex.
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

    ScriptOnlyScriptThread(PrivateTag, ScriptOnlyWebView& view, bool javaScriptEnabled)
        : m_javaScriptEnabled(javaScriptEnabled), m_view(&view)
    {
    }

    static std::shared_ptr<ScriptOnlyScriptThread> start(ScriptOnlyWebView& view, bool javaScriptEnabled)
    {
        auto thread = std::make_shared<ScriptOnlyScriptThread>(PrivateTag{}, view, javaScriptEnabled);
        thread->m_thread = std::thread([thread] { thread->run(); });
        return thread;
    }

    // Main thread from here to abandon().
    void post(Job job, std::optional<std::uint64_t> generation)
    {
        {
            MutexLocker lock(m_mutex);
            m_jobs.push_back({std::move(job), generation});
        }
        m_wake.notifyAll();
    }

    void setGeneration(std::uint64_t generation)
    {
        MutexLocker lock(m_mutex);
        m_generation = generation;
    }

    Activity activity()
    {
        MutexLocker lock(m_mutex);
        return {m_inJob && !m_waitingForMain, m_inJob || !m_jobs.empty(), m_progress};
    }

    // Drops the work not yet started and cuts the view loose: nothing reaches it from here on, no script
    // starts, and a script waiting for an answer gets the default one. A thread inside a script or still
    // loading the engine finishes (or not) on its own; any other is joined, so it has let go of its context
    // before the view is gone (a thread left to end on its own may still be tearing its engine down when
    // the process exits).
    void abandon()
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

    // Script thread from here on.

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

    // `state` is the shim's first state as JSON: the page's address, its size and the user agent.
    void makeContext(const std::string& href, const std::string& state,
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
        m_shim =
            engine().jsc_value_function_call(install, engine().jsc_value_get_type(), native, G_TYPE_NONE);
        g_object_unref(install);
        g_object_unref(native);
        if (auto failure = takeException())
            g_warning("ScriptOnlyWebView: the page shim failed: %s", failure->localizedDescription().c_str());
        for (const auto& name : messageHandlerNames)
            callShim("addMessageHandler", {jsonString(name)});
        callShim("setState", {state});
    }

    void releaseContext()
    {
        if (m_shim)
            g_object_unref(std::exchange(m_shim, nullptr));
        if (m_context)
            g_object_unref(std::exchange(m_context, nullptr));
    }

    // Runs script text in the current context; an exception is logged and answered as the error.
    ErrorOr<Value> evaluate(const std::string& source, const std::string& sourceURL)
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

    // Runs a page's script for its effects alone, as a script element does: what it throws goes to the
    // console messages and nothing waits for its value.
    void runForEffects(const std::string& source, const std::string& sourceURL)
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

    void callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson)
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

    // Calls a function found by its dotted path from the global object with the JSON array's elements.
    ErrorOr<Value> callFunction(const std::string& functionPath, const std::string& argumentsJson)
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

    // Hands work to the view on the main thread, in the order it was handed over; dropped once the view
    // is gone or has given up on this thread.
    void toMain(std::function<void(ScriptOnlyWebView&)> action)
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

    std::string bridge(const std::string& command, const std::string& payload)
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

private:
    struct QueuedJob {
        Job job;
        std::optional<std::uint64_t> generation;
    };

    void run()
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

    bool enterScript()
    {
        MutexLocker lock(m_mutex);
        if (m_abandoned)
            return false;
        ++m_scriptDepth;
        return true;
    }

    void leaveScript()
    {
        MutexLocker lock(m_mutex);
        --m_scriptDepth;
    }

    // Loads the engine here rather than on the main thread (mapping JavaScriptCore takes tens of
    // milliseconds), then has the main thread make the process's first virtual machine: JavaScriptCore
    // takes the first thread that uses it for its main thread, and the WebKitGTK engine expects the real
    // one. False when the engine cannot be had or the view let go of this thread meanwhile.
    bool startEngine()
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

    void markEngineReady()
    {
        {
            MutexLocker lock(m_mutex);
            m_engineReady = true;
        }
        m_wake.notifyAll();
    }

    void runMainActions()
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

    // The exception the last call left, cleared; logged to the view's console messages, so a caller that
    // has nobody to answer may drop it.
    std::optional<Error> takeException(JSCContext* context = nullptr)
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

    // The call's result, or the exception it left; lets go of both and of the reference to the context
    // the call held.
    ErrorOr<Value> finishCall(JSCContext* context, JSCValue* result)
    {
        auto failure = takeException(context);
        auto value = takeResult(result);
        g_object_unref(context);
        if (failure)
            return *failure;
        return value;
    }

    static Value takeResult(JSCValue* result)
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

    static Error scriptExceptionError(const std::string& message)
    {
        return ScriptOnlyWebView::scriptExceptionError(message);
    }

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

namespace {

char* bridgeCall(const char* command, const char* payload, gpointer thread)
{
    auto answer = static_cast<ScriptOnlyScriptThread*>(thread)->bridge(command ? command : "",
                                                                       payload ? payload : "null");
    return g_strdup(answer.c_str());
}

} // namespace

ScriptOnlyWebView::ScriptOnlyWebView(const WebViewConfiguration& configuration)
    : m_configuration(configuration)
{
}

ScriptOnlyWebView::~ScriptOnlyWebView()
{
    for (auto& work : m_laterWork)
        work.cancel();
    for (auto& task : m_tasks)
        task->cancel();
    stopTimers();
    if (m_watchdog)
        m_watchdog->invalidate();
    // The thread lets go of the page's context as it ends.
    if (m_script)
        m_script->abandon();
}

void ScriptOnlyWebView::stopTimers()
{
    for (auto& [identifier, timer] : std::exchange(m_timers, {}))
        timer->invalidate();
}

void ScriptOnlyWebView::later(std::function<void()> action, bool bindToLoad)
{
    std::erase_if(m_laterWork, [](const Cancellable& work) { return !work.isPending(); });
    auto self = makeWeakPtr(*this);
    auto generation = m_generation;
    m_laterWork.push_back(RunLoop::main().performAfterDelay(
        std::chrono::milliseconds(0), [self, generation, bindToLoad, action = std::move(action)] {
            if (!self || (bindToLoad && self->m_generation != generation))
                return;
            action();
        }));
}

void ScriptOnlyWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL)
{
    MAIN_THREAD_ONLY();
    URLRequest request(baseURL.value_or(aboutBlank()));
    if (!askShouldStartLoad({request, NavigationType::Other}))
        return;
    startLoad({std::move(request), html}, HistoryMove::Push);
}

void ScriptOnlyWebView::loadRequest(const URLRequest& request)
{
    MAIN_THREAD_ONLY();
    if (!askShouldStartLoad({request, NavigationType::Other}))
        return;
    startLoad({request, std::nullopt}, HistoryMove::Push);
}

void ScriptOnlyWebView::stopLoading()
{
    MAIN_THREAD_ONLY();
    endLoadInProgress();
}

void ScriptOnlyWebView::reload()
{
    MAIN_THREAD_ONLY();
    if (m_history.empty())
        return;
    auto entry = m_history[m_historyIndex];
    if (!askShouldStartLoad({entry.request, NavigationType::Reload}))
        return;
    startLoad(entry, HistoryMove::Keep);
}

void ScriptOnlyWebView::goBack()
{
    MAIN_THREAD_ONLY();
    if (!canGoBack() ||
        !askShouldStartLoad({m_history[m_historyIndex - 1].request, NavigationType::BackForward}))
        return;
    --m_historyIndex;
    startLoad(m_history[m_historyIndex], HistoryMove::Keep);
}

void ScriptOnlyWebView::goForward()
{
    MAIN_THREAD_ONLY();
    if (!canGoForward() ||
        !askShouldStartLoad({m_history[m_historyIndex + 1].request, NavigationType::BackForward}))
        return;
    ++m_historyIndex;
    startLoad(m_history[m_historyIndex], HistoryMove::Keep);
}

void ScriptOnlyWebView::endLoadInProgress()
{
    if (!m_loading)
        return;
    auto failingURL = m_loadingURL;
    failLoad(cancelledLoadError(failingURL));
}

void ScriptOnlyWebView::advanceGeneration()
{
    ++m_generation;
    if (m_script)
        m_script->setGeneration(m_generation);
}

void ScriptOnlyWebView::failLoad(const Error& error)
{
    m_loading = false;
    advanceGeneration();
    for (auto& task : std::exchange(m_tasks, {}))
        task->cancel();
    if (auto* delegate = this->delegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void ScriptOnlyWebView::startLoad(const HistoryEntry& entry, HistoryMove move)
{
    auto self = makeWeakPtr(*this);
    endLoadInProgress();
    if (!self)
        return;
    advanceGeneration();
    m_loading = true;
    m_loadingURL = entry.request.url();
    m_maximumResponseSize = entry.request.maximumResponseSize();
    if (auto* delegate = this->delegate())
        delegate->webViewDidStartLoad(*this);
    if (!self || !m_loading)
        return;

    if (entry.html) {
        later([this, entry, move] { commit(entry, entry.request.url(), *entry.html, move); });
        return;
    }
    fetch(entry.request.url(), "document", [this, entry, move](ErrorOr<Fetched> fetched) {
        if (fetched.isError())
            return failLoad(fetched.error());
        commit(entry, fetched->url, fetched->body, move);
    });
}

void ScriptOnlyWebView::commit(const HistoryEntry& entry, const URL& url, const std::string& html,
                               HistoryMove move)
{
    auto self = makeWeakPtr(*this);
    auto generation = m_generation;
    m_url = url;
    if (move == HistoryMove::Push) {
        if (!m_history.empty())
            m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(m_historyIndex) + 1,
                            m_history.end());
        m_history.push_back(entry);
        m_historyIndex = m_history.size() - 1;
    }
    if (auto* delegate = this->delegate())
        delegate->webViewDidCommitLoad(*this);
    if (!self || m_generation != generation)
        return;

    makeContext(url);
    auto page = scanPage(html);
    callShim("setState", {toJson(Value(Dictionary{{"title", page.title}}))});
    callShim("setBodyText", {jsonString(page.bodyText)});
    m_pageScripts = m_configuration.javaScriptEnabled ? std::move(page.scripts) : std::vector<PageScript>();
    m_nextPageScript = 0;
    runUserScripts(UserScript::InjectionTime::AtDocumentStart);
    if (m_generation == generation)
        runNextScript();
}

void ScriptOnlyWebView::runNextScript()
{
    while (m_nextPageScript < m_pageScripts.size()) {
        auto script = m_pageScripts[m_nextPageScript++];
        if (script.source) {
            evaluate(*script.source, m_url->absoluteString());
            continue;
        }
        auto source = resolve(*script.src);
        if (!source)
            continue;
        // External scripts run in document order: the rest wait for this one.
        fetch(*source, "subresource", [this](ErrorOr<Fetched> fetched) {
            if (!fetched.isError() && fetched->statusCode < 400)
                evaluate(fetched->body, fetched->url.absoluteString());
            else
                m_consoleMessages.push_back("Failed to load script: " +
                                            (fetched.isError() ? fetched.error().localizedDescription()
                                                               : fetched->url.absoluteString()));
            runNextScript();
        });
        return;
    }
    finishDocument();
}

void ScriptOnlyWebView::finishDocument()
{
    callShim("setReadyState", {jsonString("interactive")});
    runUserScripts(UserScript::InjectionTime::AtDocumentEnd);
    callShim("setReadyState", {jsonString("complete")});
    // Finished once every script before has run and what they posted has been handed over.
    auto generation = m_generation;
    runScriptJob([generation](ScriptOnlyScriptThread& thread) {
        thread.toMain([generation](ScriptOnlyWebView& view) {
            if (view.m_generation != generation)
                return;
            view.m_loading = false;
            if (auto* delegate = view.delegate())
                delegate->webViewDidFinishLoad(view);
        });
    });
}

void ScriptOnlyWebView::runUserScripts(UserScript::InjectionTime time)
{
    if (!m_configuration.javaScriptEnabled)
        return;
    for (const auto& script : m_configuration.userScripts) {
        if (script.injectionTime == time)
            evaluate(script.source, "user-script:");
    }
}

void ScriptOnlyWebView::releaseContext()
{
    stopTimers();
    if (!std::exchange(m_hasContext, false))
        return;
    runScriptJob([](ScriptOnlyScriptThread& thread) { thread.releaseContext(); }, BoundToLoad::No);
}

void ScriptOnlyWebView::makeContext(const URL& url)
{
    releaseContext();
    m_hasContext = true;
    std::vector<std::string> handlerNames;
    for (const auto& [name, handler] : m_messageHandlers)
        handlerNames.push_back(name);
    auto size = bounds().size;
    std::string state = toJson(Value(Dictionary{{"href", url.absoluteString()},
                                                {"width", size.width},
                                                {"height", size.height},
                                                {"userAgent", userAgent()}}));
    runScriptJob(
        [href = url.absoluteString(), state = std::move(state), handlerNames = std::move(handlerNames)](
            ScriptOnlyScriptThread& thread) { thread.makeContext(href, state, handlerNames); },
        BoundToLoad::No);
}

void ScriptOnlyWebView::ensureContext()
{
    if (!m_hasContext)
        makeContext(m_url.value_or(aboutBlank()));
}

void ScriptOnlyWebView::runScriptJob(ScriptJob job, BoundToLoad bound)
{
    if (!m_script) {
        m_script = ScriptOnlyScriptThread::start(*this, m_configuration.javaScriptEnabled);
        m_script->setGeneration(m_generation);
    }
    m_script->post(std::move(job), bound == BoundToLoad::Yes ? std::optional(m_generation) : std::nullopt);
    if (m_watchdog && m_watchdog->isValid())
        return;
    noteScriptProgress(m_script->activity().progress);
    auto self = makeWeakPtr(*this);
    m_watchdog = Timer::scheduled(scriptTimeLimit, Repeats::Yes, [self](Timer&) {
        if (self)
            self->checkOnScript();
    });
}

void ScriptOnlyWebView::checkOnScript()
{
    auto activity = m_script ? m_script->activity() : ScriptOnlyScriptThread::Activity{};
    if (!activity.hasWork) {
        m_watchdog->invalidate();
        return;
    }
    // A script that has shown no sign of life for a whole interval has had its time.
    if (activity.isRunningScript && activity.progress == m_watchdogProgress) {
        if (std::chrono::steady_clock::now() - m_watchdogProgressSeenAt >= minimumRealTimeWithoutProgress)
            giveUpOnScript();
        return;
    }
    noteScriptProgress(activity.progress);
}

void ScriptOnlyWebView::noteScriptProgress(std::uint64_t progress)
{
    m_watchdogProgress = progress;
    m_watchdogProgressSeenAt = std::chrono::steady_clock::now();
}

void ScriptOnlyWebView::giveUpOnScript()
{
    abandonScript(scriptTimedOutError(m_loading ? m_loadingURL : m_url));
}

void ScriptOnlyWebView::abandonScript(const Error& error)
{
    auto self = makeWeakPtr(*this);
    if (m_watchdog)
        m_watchdog->invalidate();
    std::exchange(m_script, nullptr)->abandon();
    m_hasContext = false;
    stopTimers();
    auto url = m_loading ? m_loadingURL : m_url;
    m_consoleMessages.push_back(error.localizedDescription());
    g_warning("ScriptOnlyWebView: %s (%s)", error.localizedDescription().c_str(),
              url ? url->absoluteString().c_str() : "no page");
    for (auto& [identifier, completion] : std::exchange(m_scriptCompletions, {})) {
        if (completion)
            completion(error);
        if (!self)
            return;
    }
    if (m_loading)
        return failLoad(error);
    // A loaded page whose script ran away has failed all the same: nothing it was asked to do will happen.
    advanceGeneration();
    if (auto* delegate = this->delegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void ScriptOnlyWebView::callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson)
{
    if (!m_hasContext)
        return;
    runScriptJob([entryPoint, argumentsJson](
                     ScriptOnlyScriptThread& thread) { thread.callShim(entryPoint, argumentsJson); },
                 BoundToLoad::No);
}

void ScriptOnlyWebView::evaluate(const std::string& source, const std::string& sourceURL)
{
    ensureContext();
    runScriptJob(
        [source, sourceURL](ScriptOnlyScriptThread& thread) { thread.runForEffects(source, sourceURL); });
}

std::uint64_t ScriptOnlyWebView::holdCompletion(ScriptCompletion completion)
{
    auto identifier = ++m_nextScriptCompletion;
    m_scriptCompletions.emplace(identifier, std::move(completion));
    return identifier;
}

void ScriptOnlyWebView::answerCompletion(std::uint64_t identifier, ErrorOr<Value> result)
{
    auto found = m_scriptCompletions.find(identifier);
    if (found == m_scriptCompletions.end())
        return;
    auto completion = std::move(found->second);
    m_scriptCompletions.erase(found);
    if (completion)
        completion(std::move(result));
}

void ScriptOnlyWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    ensureContext();
    auto identifier = holdCompletion(std::move(completion));
    runScriptJob(
        [identifier, script,
         sourceURL = m_url.value_or(aboutBlank()).absoluteString()](ScriptOnlyScriptThread& thread) {
            auto result = thread.evaluate(script, sourceURL);
            thread.toMain([identifier, result = std::move(result)](ScriptOnlyWebView& view) mutable {
                view.answerCompletion(identifier, std::move(result));
            });
        },
        BoundToLoad::No);
}

void ScriptOnlyWebView::callValidatedScriptFunction(const std::string& functionPath,
                                                    const std::string& argumentsJson,
                                                    ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    ensureContext();
    auto identifier = holdCompletion(std::move(completion));
    runScriptJob(
        [identifier, functionPath, argumentsJson](ScriptOnlyScriptThread& thread) {
            auto result = thread.callFunction(functionPath, argumentsJson);
            thread.toMain([identifier, result = std::move(result)](ScriptOnlyWebView& view) mutable {
                view.answerCompletion(identifier, std::move(result));
            });
        },
        BoundToLoad::No);
}

void ScriptOnlyWebView::addUserScript(const UserScript& script)
{
    MAIN_THREAD_ONLY();
    m_configuration.userScripts.push_back(script);
}

void ScriptOnlyWebView::addScriptMessageHandler(const std::string& name, ScriptMessageHandler handler)
{
    MAIN_THREAD_ONLY();
    m_messageHandlers.insert_or_assign(name, std::move(handler));
    callShim("addMessageHandler", {jsonString(name)});
}

void ScriptOnlyWebView::removeScriptMessageHandler(const std::string& name)
{
    MAIN_THREAD_ONLY();
    m_messageHandlers.erase(name);
    callShim("removeMessageHandler", {jsonString(name)});
}

std::optional<URL> ScriptOnlyWebView::resolve(const std::string& reference) const
{
    auto base = m_url.value_or(aboutBlank()).absoluteString();
    GError* error = nullptr;
    char* resolved = g_uri_resolve_relative(base == "about:blank" ? nullptr : base.c_str(), reference.c_str(),
                                            G_URI_FLAGS_ENCODED, &error);
    if (!resolved) {
        g_clear_error(&error);
        return std::nullopt;
    }
    auto url = URL::parse(resolved);
    g_free(resolved);
    if (url.isError())
        return std::nullopt;
    return url.releaseValue();
}

void ScriptOnlyWebView::fetch(const URL& url, const char* resourceType,
                              std::function<void(ErrorOr<Fetched>)> completion)
{
    std::string type = resourceType;
    auto report = [this, type](const Fetched& fetched, const URL& requested) {
        auto* delegate = this->delegate();
        if (!delegate)
            return;
        ResourceLoad load{fetched.url, type, {}, fetched.statusCode};
        if (!(fetched.url == requested))
            load.redirects.push_back(requested);
        delegate->webViewDidObserveResourceLoad(*this, load);
    };

    if (auto* handler = uriSchemeHandler(url.scheme())) {
        auto answer = (*handler)(url);
        later([url, answer = std::move(answer), completion = std::move(completion), report]() mutable {
            if (answer.isError())
                return completion(answer.releaseError());
            Fetched fetched{url, std::move(answer->data), 200};
            report(fetched, url);
            completion(std::move(fetched));
        });
        return;
    }
    if (url.absoluteString() == "about:blank") {
        later([url, completion = std::move(completion)] { completion(Fetched{url, {}, 0}); });
        return;
    }
    if (!isHTTP(url)) {
        later([url, completion = std::move(completion)] {
            completion(makeURLError(URLErrorCode::UnsupportedURL, &url));
        });
        return;
    }

    auto self = makeWeakPtr(*this);
    auto generation = m_generation;
    URLRequest request(url);
    request.setMaximumResponseSize(m_maximumResponseSize);
    auto task =
        URLSession::shared().dataTask(request, [self, generation, url, completion = std::move(completion),
                                                report](ErrorOr<URLResponseAndData> result) {
            if (!self || self->m_generation != generation)
                return;
            if (result.isError())
                return completion(result.releaseError());
            Fetched fetched{result->response.url(), std::string(result->data.begin(), result->data.end()),
                            result->response.statusCode()};
            report(fetched, url);
            if (!self || self->m_generation != generation)
                return;
            completion(std::move(fetched));
        });
    std::erase_if(m_tasks,
                  [](auto& running) { return running->state() == URLSessionDataTask::State::Completed; });
    m_tasks.push_back(task);
    task->resume();
}

void ScriptOnlyWebView::handleBridgeCall(const std::string& command, const std::string& payload,
                                         std::function<void(std::string)> answer)
{
    auto parsed = parseJson(payload);
    static const Dictionary empty;
    const Value request = parsed.isError() ? Value() : parsed.releaseValue();
    const Dictionary& fields = request.asDictionary() ? *request.asDictionary() : empty;
    auto reply = [&answer](std::string text) {
        if (answer)
            answer(std::move(text));
    };

    if (command == "log") {
        m_consoleMessages.push_back(fields.valueForKey("text").stringValue());
        g_debug("page console: %s", m_consoleMessages.back().c_str());
    } else if (command == "error") {
        m_consoleMessages.push_back("Uncaught " + request.stringValue());
    } else if (command == "setTimer") {
        scheduleTimer(fields);
    } else if (command == "clearTimer") {
        if (auto found = m_timers.find(request.integerValue()); found != m_timers.end()) {
            found->second->invalidate();
            m_timers.erase(found);
        }
    } else if (command == "post") {
        // Delivered in posting order; a handler may remove handlers or destroy the view.
        if (auto found = m_messageHandlers.find(fields.valueForKey("name").stringValue());
            found != m_messageHandlers.end()) {
            auto handler = found->second;
            handler(ScriptMessage{fields.valueForKey("name").stringValue(), fields.valueForKey("body")});
        }
    } else if (command == "navigate") {
        // `reply` touches nothing of the view, which the delegate may have destroyed.
        return reply(decideNavigation(fields) ? "true" : "false");
    } else if (command == "dialog") {
        return runDialog(fields, std::move(answer));
    } else if (command == "loadScript") {
        loadScriptElement(fields);
    }
    reply("null");
}

void ScriptOnlyWebView::scheduleTimer(const Dictionary& request)
{
    auto identifier = request.valueForKey("id").integerValue();
    bool repeats = request.valueForKey("repeats").boolValue();
    auto delay = request.valueForKey("delay").doubleValue();
    // Clamped: a repeating timer of zero or less would spin the loop.
    auto milliseconds = std::chrono::milliseconds(
        std::isfinite(delay) ? static_cast<std::int64_t>(std::clamp(delay, 0.0, 2147483647.0)) : 0);
    if (repeats)
        milliseconds = std::max(milliseconds, std::chrono::milliseconds(1));
    auto self = makeWeakPtr(*this);
    m_timers[identifier] = Timer::scheduled(milliseconds, repeats ? Repeats::Yes : Repeats::No,
                                            [self, identifier, repeats](Timer&) {
                                                if (!self)
                                                    return;
                                                if (!repeats)
                                                    self->m_timers.erase(identifier);
                                                self->callShim("fireTimer", {std::to_string(identifier)});
                                            });
}

bool ScriptOnlyWebView::decideNavigation(const Dictionary& request)
{
    auto target = resolve(request.valueForKey("url").stringValue());
    if (!target)
        return false;
    auto type = request.valueForKey("type").integerValue();
    bool mainFrame = request.valueForKey("mainFrame").boolValue();
    URLRequest navigation(*target);
    navigation.setMainDocumentURL(m_url);
    NavigationAction action{navigation, type == 3 ? NavigationType::Reload : NavigationType::Other, false,
                            mainFrame};
    if (!askShouldStartLoad(action))
        return false;
    if (!mainFrame)
        return true;
    // A reload repeats the current entry, so a page that came as HTML comes back as the same HTML.
    if (type == 3 && !m_history.empty()) {
        later([this] { startLoad(m_history[m_historyIndex], HistoryMove::Keep); }, false);
        return true;
    }
    later([this, navigation] { startLoad({navigation, std::nullopt}, HistoryMove::Push); }, false);
    return true;
}

void ScriptOnlyWebView::runDialog(const Dictionary& request, std::function<void(std::string)> answer)
{
    auto kind = request.valueForKey("kind").stringValue();
    ScriptDialog dialog{m_url ? m_url->host() : std::string(), request.valueForKey("message").stringValue(),
                        request.valueForKey("defaultText").stringValue()};
    // The page's script waits on its thread until the delegate answers.
    if (kind == "alert")
        return runAlertPanel(dialog, [answer] { answer("null"); });
    if (kind == "confirm")
        return runConfirmPanel(dialog, [answer](bool confirmed) { answer(confirmed ? "true" : "false"); });
    if (kind == "prompt")
        return runTextInputPanel(dialog, [answer](std::optional<std::string> text) {
            answer(text ? toJson(Value(*text)) : "null");
        });
    answer("null");
}

void ScriptOnlyWebView::loadScriptElement(const Dictionary& request)
{
    auto identifier = request.valueForKey("id").integerValue();
    auto source = resolve(request.valueForKey("url").stringValue());
    auto finish = [this, identifier](bool loaded) {
        callShim("scriptLoaded", {std::to_string(identifier), loaded ? "true" : "false"});
    };
    if (!source || !m_configuration.javaScriptEnabled) {
        later([finish] { finish(false); });
        return;
    }
    fetch(*source, "subresource", [this, finish](ErrorOr<Fetched> fetched) {
        bool loaded = !fetched.isError() && fetched->statusCode < 400;
        if (loaded)
            evaluate(fetched->body, fetched->url.absoluteString());
        finish(loaded);
    });
}

} // namespace platform
