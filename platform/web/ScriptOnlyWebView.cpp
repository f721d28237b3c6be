#include "platform/web/ScriptOnlyWebView.h"

#include "platform/foundation/Json.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/web/ScriptOnlyShim.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

char* bridgeCall(const char* command, const char* payload, gpointer view)
{
    auto answer = static_cast<ScriptOnlyWebView*>(view)->handleBridgeCall(command ? command : "",
                                                                          payload ? payload : "null");
    return g_strdup(answer.c_str());
}

std::string jsonString(const std::string& text)
{
    return toJson(Value(text));
}

const URL& aboutBlank()
{
    static const URL blank = URL::parse("about:blank").releaseValue();
    return blank;
}

bool isHTTP(const URL& url)
{
    return url.scheme() == "http" || url.scheme() == "https";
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
    releaseContext();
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

void ScriptOnlyWebView::failLoad(const Error& error)
{
    m_loading = false;
    ++m_generation;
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
    ++m_generation;
    m_loading = true;
    m_loadingURL = entry.request.url();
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
    auto generation = m_generation;
    while (m_nextPageScript < m_pageScripts.size()) {
        auto script = m_pageScripts[m_nextPageScript++];
        if (script.source) {
            (void)evaluate(*script.source, m_url->absoluteString());
            if (m_generation != generation)
                return;
            continue;
        }
        auto source = resolve(*script.src);
        if (!source)
            continue;
        // External scripts run in document order: the rest wait for this one.
        fetch(*source, "subresource", [this](ErrorOr<Fetched> fetched) {
            if (!fetched.isError() && fetched->statusCode < 400)
                (void)evaluate(fetched->body, fetched->url.absoluteString());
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
    auto self = makeWeakPtr(*this);
    auto generation = m_generation;
    callShim("setReadyState", {jsonString("interactive")});
    runUserScripts(UserScript::InjectionTime::AtDocumentEnd);
    callShim("setReadyState", {jsonString("complete")});
    if (!self || m_generation != generation)
        return;
    m_loading = false;
    if (auto* delegate = this->delegate())
        delegate->webViewDidFinishLoad(*this);
}

void ScriptOnlyWebView::runUserScripts(UserScript::InjectionTime time)
{
    if (!m_configuration.javaScriptEnabled)
        return;
    auto generation = m_generation;
    // A copy: a script may add user scripts for later loads while these run.
    auto scripts = m_configuration.userScripts;
    for (auto& script : scripts) {
        if (script.injectionTime != time)
            continue;
        (void)evaluate(script.source, "user-script:");
        if (m_generation != generation)
            return;
    }
}

void ScriptOnlyWebView::releaseContext()
{
    for (auto& [identifier, timer] : std::exchange(m_timers, {}))
        timer->invalidate();
    if (m_shim)
        g_object_unref(std::exchange(m_shim, nullptr));
    if (m_context)
        g_object_unref(std::exchange(m_context, nullptr));
}

void ScriptOnlyWebView::makeContext(const URL& url)
{
    releaseContext();
    m_context = jsc_context_new();
    JSCValue* native = jsc_value_new_function(m_context, "native", G_CALLBACK(bridgeCall), this, nullptr,
                                              G_TYPE_STRING, 2, G_TYPE_STRING, G_TYPE_STRING);
    JSCValue* install = jsc_context_evaluate(m_context, scriptOnlyShimSource(), -1);
    m_shim = jsc_value_function_call(install, JSC_TYPE_VALUE, native, G_TYPE_NONE);
    g_object_unref(install);
    g_object_unref(native);
    if (auto failure = takeException())
        g_warning("ScriptOnlyWebView: the page shim failed: %s", failure->localizedDescription().c_str());
    for (auto& [name, handler] : m_messageHandlers)
        callShim("addMessageHandler", {jsonString(name)});
    auto size = bounds().size;
    callShim("setState",
             {toJson(Value(Dictionary{
                 {"href", url.absoluteString()}, {"width", size.width}, {"height", size.height},
                 {"userAgent", userAgent()}}))});
}

void ScriptOnlyWebView::ensureContext()
{
    if (!m_context)
        makeContext(m_url.value_or(aboutBlank()));
}

std::optional<Error> ScriptOnlyWebView::takeException()
{
    JSCException* exception = jsc_context_get_exception(m_context);
    if (!exception)
        return std::nullopt;
    char* report = jsc_exception_report(exception);
    std::string text = report ? report : "exception";
    g_free(report);
    jsc_context_clear_exception(m_context);
    m_consoleMessages.push_back(text);
    return scriptExceptionError(text);
}

void ScriptOnlyWebView::callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson)
{
    if (!m_shim)
        return;
    std::vector<JSCValue*> arguments;
    for (auto& json : argumentsJson)
        arguments.push_back(jsc_value_new_from_json(m_context, json.c_str()));
    JSCValue* result = jsc_value_object_invoke_methodv(
        m_shim, entryPoint, static_cast<guint>(arguments.size()), arguments.data());
    for (auto* argument : arguments)
        g_object_unref(argument);
    if (result)
        g_object_unref(result);
    if (m_context)
        (void)takeException();
}

Value ScriptOnlyWebView::takeResult(JSCValue* result)
{
    if (!result)
        return Value();
    Value value;
    if (!jsc_value_is_undefined(result)) {
        if (char* json = jsc_value_to_json(result, 0)) {
            auto parsed = parseJson(json);
            if (!parsed.isError())
                value = parsed.releaseValue();
            g_free(json);
        }
    }
    g_object_unref(result);
    return value;
}

ErrorOr<Value> ScriptOnlyWebView::evaluate(const std::string& source, const std::string& sourceURL)
{
    ensureContext();
    // Held across the call: the script may navigate or post, and the context must outlive its own run.
    JSCContext* context = JSC_CONTEXT(g_object_ref(m_context));
    JSCValue* result = jsc_context_evaluate_with_source_uri(
        context, source.data(), static_cast<gssize>(source.size()), sourceURL.c_str(), 1);
    JSCException* exception = jsc_context_get_exception(context);
    std::optional<Error> failure;
    if (exception) {
        char* report = jsc_exception_report(exception);
        std::string text = report ? report : "exception";
        g_free(report);
        jsc_context_clear_exception(context);
        m_consoleMessages.push_back(text);
        failure = scriptExceptionError(text);
    }
    auto value = takeResult(result);
    g_object_unref(context);
    if (failure)
        return *failure;
    return value;
}

void ScriptOnlyWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    auto result = evaluate(script, m_url.value_or(aboutBlank()).absoluteString());
    if (!completion)
        return;
    // Answered from the run loop, as the full engine answers.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [completion = std::move(completion),
                                                                     result = std::move(result)]() mutable {
        completion(std::move(result));
    });
}

void ScriptOnlyWebView::callValidatedScriptFunction(const std::string& functionPath,
                                                    const std::string& argumentsJson,
                                                    ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    ensureContext();
    JSCContext* context = JSC_CONTEXT(g_object_ref(m_context));
    auto answer = [completion = std::move(completion)](ErrorOr<Value> result) mutable {
        if (!completion)
            return;
        RunLoop::main().performAfterDelay(
            std::chrono::milliseconds(0),
            [completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
    };

    JSCValue* holder = jsc_context_get_global_object(context);
    std::string_view path = functionPath;
    while (true) {
        auto dot = path.find('.');
        if (dot == std::string_view::npos)
            break;
        JSCValue* next = jsc_value_object_get_property(holder, std::string(path.substr(0, dot)).c_str());
        g_object_unref(holder);
        holder = next;
        path.remove_prefix(dot + 1);
        if (!jsc_value_is_object(holder))
            break;
    }
    std::string method(path);
    JSCValue* function =
        jsc_value_is_object(holder) ? jsc_value_object_get_property(holder, method.c_str()) : nullptr;
    if (!function || !jsc_value_is_function(function)) {
        if (function)
            g_object_unref(function);
        g_object_unref(holder);
        g_object_unref(context);
        return answer(scriptExceptionError("TypeError: " + functionPath + " is not a function"));
    }
    g_object_unref(function);

    JSCValue* argumentArray = jsc_value_new_from_json(context, argumentsJson.c_str());
    std::vector<JSCValue*> arguments;
    JSCValue* length = jsc_value_object_get_property(argumentArray, "length");
    auto count = static_cast<guint>(jsc_value_to_int32(length));
    g_object_unref(length);
    for (guint index = 0; index < count; ++index)
        arguments.push_back(jsc_value_object_get_property_at_index(argumentArray, index));
    g_object_unref(argumentArray);

    JSCValue* result = jsc_value_object_invoke_methodv(holder, method.c_str(), count, arguments.data());
    for (auto* argument : arguments)
        g_object_unref(argument);
    g_object_unref(holder);
    std::optional<Error> failure;
    if (JSCException* exception = jsc_context_get_exception(context)) {
        char* report = jsc_exception_report(exception);
        failure = scriptExceptionError(report ? report : "exception");
        m_consoleMessages.push_back(report ? report : "exception");
        g_free(report);
        jsc_context_clear_exception(context);
    }
    auto value = takeResult(result);
    g_object_unref(context);
    if (failure)
        return answer(*failure);
    answer(std::move(value));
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
    auto task = URLSession::shared().dataTask(URLRequest(url), [self, generation, url,
                                                                completion = std::move(completion),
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

std::string ScriptOnlyWebView::handleBridgeCall(const std::string& command, const std::string& payload)
{
    auto parsed = parseJson(payload);
    if (parsed.isError())
        return "null";
    const Value& request = *parsed;
    static const Dictionary empty;
    const Dictionary& fields = request.asDictionary() ? *request.asDictionary() : empty;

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
        ScriptMessage message{fields.valueForKey("name").stringValue(), fields.valueForKey("body")};
        // Delivered from the run loop, in posting order, as the full engine delivers them.
        later(
            [this, message = std::move(message)] {
                if (auto found = m_messageHandlers.find(message.name); found != m_messageHandlers.end()) {
                    auto handler = found->second;
                    handler(message);
                }
            },
            false);
    } else if (command == "navigate") {
        return decideNavigation(fields) ? "true" : "false";
    } else if (command == "dialog") {
        return runDialog(fields);
    } else if (command == "loadScript") {
        loadScriptElement(fields);
    } else if (command == "runScript") {
        if (m_configuration.javaScriptEnabled)
            (void)evaluate(request.stringValue(), m_url.value_or(aboutBlank()).absoluteString());
    }
    return "null";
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

std::string ScriptOnlyWebView::runDialog(const Dictionary& request)
{
    auto kind = request.valueForKey("kind").stringValue();
    ScriptDialog dialog{m_url ? m_url->host() : std::string(), request.valueForKey("message").stringValue(),
                        request.valueForKey("defaultText").stringValue()};
    // Script dialogs block the page until answered, so the run loop turns here meanwhile.
    auto answer = std::make_shared<std::optional<std::string>>();
    if (kind == "alert")
        runAlertPanel(dialog, [answer] { *answer = "null"; });
    else if (kind == "confirm")
        runConfirmPanel(dialog, [answer](bool confirmed) { *answer = confirmed ? "true" : "false"; });
    else if (kind == "prompt")
        runTextInputPanel(dialog, [answer](std::optional<std::string> text) {
            *answer = text ? toJson(Value(*text)) : "null";
        });
    else
        return "null";
    while (!answer->has_value())
        RunLoop::main().runOnce(true);
    return **answer;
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
            (void)evaluate(fetched->body, fetched->url.absoluteString());
        finish(loaded);
    });
}

} // namespace platform
