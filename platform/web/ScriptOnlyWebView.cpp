/*
 * Drives a page without a rendering engine. It fetches documents and scripts, keeps a back/forward
 * history, and sends every piece of script work as a job to a ScriptOnlyScriptThread. That thread
 * answers on the main thread through toMain and handleBridgeCall. A generation counter, advanced
 * by each new load, failure or stop, ties deferred work, fetch callbacks and bound jobs to the
 * load that made them, so stale results are dropped. A repeating watchdog timer samples the
 * thread's activity and abandons the script host when a running script shows no progress. Delegate
 * callbacks may destroy the view, so weak pointers are rechecked after each one.
 */
#include "platform/web/ScriptOnlyWebView.h"

#include "platform/foundation/Json.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/web/ScriptOnlyScriptThread.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Encodes text as a JSON string literal, the form shim entry points take their arguments in.
std::string jsonString(const std::string& text)
{
    return toJson(Value(text));
}

const URL& aboutBlank()
{
    static const URL blank = MUST(URL::parse("about:blank"));
    return blank;
}

// Only these schemes reach URLSession; fetch sends other schemes to a registered scheme handler,
// or to the about:blank case, or fails them as unsupported.
bool isHTTP(const URL& url)
{
    return url.scheme() == "http" || url.scheme() == "https";
}

// The message turns the limit's count into seconds by integer division, so a count of 10000 reads
// as 10 and any remainder is dropped. The failing URL is recorded only when one is known.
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

} // namespace

ScriptOnlyWebView::ScriptOnlyWebView(const WebViewConfiguration& configuration)
    : m_configuration(configuration)
{
}

// Deferred work, network tasks, page timers and the watchdog are stopped first, so none of them
// fires into a view being destroyed; abandon() then ends the host and waits for the thread.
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

// The map is emptied by the exchange before any timer is invalidated, so the loop walks a private
// copy.
void ScriptOnlyWebView::stopTimers()
{
    for (auto& [identifier, timer] : std::exchange(m_timers, {}))
        timer->invalidate();
}

// Runs the action on the main run loop after the current call returns. Finished entries are pruned
// first so the list does not grow. The action is dropped if the view is gone, or, when bindToLoad
// is set, if the generation has moved since it was queued.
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

// The HTML travels inside the history entry, so reload, back and forward replay the same text
// instead of fetching the base URL. Without a base URL the page is about:blank.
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

// Does nothing when no load is in progress; otherwise the load fails with a cancellation error.
void ScriptOnlyWebView::stopLoading()
{
    MAIN_THREAD_ONLY();
    endLoadInProgress();
}

// Repeats the current entry without touching the history; with no history yet there is nothing to
// reload.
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

// The delegate is asked before the index moves, so a refusal leaves the history as it was.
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

// Copies the URL before failLoad, which reaches the delegate.
void ScriptOnlyWebView::endLoadInProgress()
{
    if (!m_loading)
        return;
    auto failingURL = m_loadingURL;
    failLoad(cancelledLoadError(failingURL));
}

// Keeps the script thread's generation in step with the view's, so the thread knows which load is
// current.
void ScriptOnlyWebView::advanceGeneration()
{
    ++m_generation;
    if (m_script)
        m_script->setGeneration(m_generation);
}

// State is settled before the delegate hears of the failure, because the delegate may start
// another load or destroy the view from inside the callback.
void ScriptOnlyWebView::failLoad(const Error& error)
{
    m_loading = false;
    advanceGeneration();
    for (auto& task : std::exchange(m_tasks, {}))
        task->cancel();
    if (auto* delegate = this->delegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

// endLoadInProgress and webViewDidStartLoad both reach the delegate. After each, the view may be
// gone, or, after the start callback, the load may have been stopped (m_loading false). In either
// case nothing further is done.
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

    // Even HTML already in hand is committed through later(), so webViewDidCommitLoad never
    // arrives inside the call that started the load.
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

// On Push, entries after the current one are dropped before appending. For example, history [A, B,
// C] at index 0 plus a pushed D becomes [A, D] at index 1. Keep leaves history and index
// unchanged.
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
    // The commit callback may destroy the view or start another load; either way this document's
    // setup stops here.
    if (!self || m_generation != generation)
        return;

    makeContext(url);
    auto page = scanPage(html);
    callShim("setState", {toJson(Value(Dictionary{{"title", page.title}}))});
    callShim("setBodyText", {jsonString(page.bodyText)});
    // With JavaScript disabled the page's scripts are discarded, though the context and shim state
    // are still set up.
    m_pageScripts = m_configuration.javaScriptEnabled ? std::move(page.scripts) : std::vector<PageScript>();
    m_nextPageScript = 0;
    runUserScripts(UserScript::InjectionTime::AtDocumentStart);
    // Page scripts start only if nothing during the steps above moved on to another load.
    if (m_generation == generation)
        runNextScript();
}

// Inline scripts are posted at once and the loop continues. An external script stops the loop
// until its fetch completes, then re-enters here. For example, [inline, src, inline] posts the
// first, fetches the second, evaluates it on arrival, then posts the third and finishes the
// document. A failed or 400-and-above fetch leaves a console message and the loop moves on.
void ScriptOnlyWebView::runNextScript()
{
    while (m_nextPageScript < m_pageScripts.size()) {
        // Each runs once: its text moves on to the script thread.
        auto script = std::move(m_pageScripts[m_nextPageScript++]);
        if (script.source) {
            evaluate(std::move(*script.source), m_url->absoluteString());
            continue;
        }
        auto source = resolve(*script.src);
        // A src that cannot be resolved against the page's URL is skipped without a message.
        if (!source)
            continue;
        // External scripts run in document order: the rest wait for this one.
        fetch(*source, "subresource", [this](ErrorOr<Fetched> fetched) {
            if (!fetched.isError() && fetched->statusCode < 400)
                evaluate(std::move(fetched->body), fetched->url.absoluteString());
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

// Jobs run in posting order on the thread, so this last job runs after every script and shim call
// before it. Its toMain is queued behind everything those posted. Finish is reported only if the
// load is still the current one.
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

// Page timers stop whether or not a context exists; the release job is posted only once per
// context.
void ScriptOnlyWebView::releaseContext()
{
    stopTimers();
    if (!std::exchange(m_hasContext, false))
        return;
    runScriptJob([](ScriptOnlyScriptThread& thread) { thread.releaseContext(); }, BoundToLoad::No);
}

// The handler names go with the new context, so webkit.messageHandlers holds every registered
// handler before any page script runs. Size and user agent are read now, at context creation.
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

// The thread is started on first use and given the current generation. A job is tagged with the
// generation only for BoundToLoad::Yes. The watchdog is created only when none is running, and its
// progress baseline is taken now, so the first check measures from this moment.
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

// With no work left the watchdog stops; the next runScriptJob starts a new one. The host is given
// up on only when a job is running script (not waiting on the main thread, as for a dialog), the
// progress counter matches the last sample, and at least minimumRealTimeWithoutProgress has passed
// since progress was last seen. Any other sample just records the new progress.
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

// Names the loading URL while a load is in progress, otherwise the committed page.
void ScriptOnlyWebView::giveUpOnScript()
{
    abandonScript(scriptTimedOutError(m_loading ? m_loadingURL : m_url));
}

// Every held completion receives the error; the map is swapped out first, so completions held
// during those calls are left for later. Returns false when a completion destroyed the view, and
// callers must then touch nothing more.
bool ScriptOnlyWebView::stopScript(const Error& error)
{
    auto self = makeWeakPtr(*this);
    if (m_watchdog)
        m_watchdog->invalidate();
    if (m_script)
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
            return false;
    }
    return true;
}

// The delegate hears of the termination through later() with bindToLoad false, so the generation
// advance just above does not drop the notice.
void ScriptOnlyWebView::terminateWebContentProcess()
{
    MAIN_THREAD_ONLY();
    if (!stopScript(
            Error("WKErrorDomain", webContentTerminatedCode, "The page's web content was terminated.")))
        return;
    m_loading = false;
    advanceGeneration();
    for (auto& task : std::exchange(m_tasks, {}))
        task->cancel();
    later(
        [this] {
            if (auto* delegate = this->delegate())
                delegate->webViewProcessDidTerminate(*this);
        },
        false);
}

// During a load the failure goes through failLoad; otherwise the generation still advances, so
// pending bound work for the dead page is dropped.
void ScriptOnlyWebView::abandonScript(const Error& error)
{
    if (!stopScript(error))
        return;
    if (m_loading)
        return failLoad(error);
    // A loaded page whose script ran away has failed all the same: nothing it was asked to do will happen.
    advanceGeneration();
    if (auto* delegate = this->delegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

// Calls made before any context exists are dropped; makeContext later passes handler names on its
// own.
void ScriptOnlyWebView::callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson)
{
    if (!m_hasContext)
        return;
    runScriptJob([entryPoint, argumentsJson](
                     ScriptOnlyScriptThread& thread) { thread.callShim(entryPoint, argumentsJson); },
                 BoundToLoad::No);
}

// Makes a context on demand, so a script for a view without a page runs in a fresh one.
void ScriptOnlyWebView::evaluate(SharedString source, std::string sourceURL)
{
    ensureContext();
    runScriptJob([source = std::move(source), sourceURL = std::move(sourceURL)](
                     ScriptOnlyScriptThread& thread) { thread.runForEffects(source, sourceURL); });
}

// Identifiers count up from 1, and each is answered at most once, by answerCompletion or by
// stopScript.
std::uint64_t ScriptOnlyWebView::holdCompletion(ScriptCompletion completion)
{
    auto identifier = ++m_nextScriptCompletion;
    m_scriptCompletions.emplace(identifier, std::move(completion));
    return identifier;
}

// An identifier that is no longer held (already answered with an error by stopScript) is ignored.
// The entry is erased before the completion runs, so the completion may safely call back into the
// view.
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

// The result comes back to the main thread only when a completion waits for it; the job is not
// tied to a load, so it survives navigation.
void ScriptOnlyWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    ensureContext();
    auto sourceURL = m_url.value_or(aboutBlank()).absoluteString();
    // Nobody waits for the answer (a command sent at every Viewability sample): the main thread is
    // not woken to drop it.
    if (!completion)
        return runScriptJob(
            [script, sourceURL](ScriptOnlyScriptThread& thread) { (void)thread.evaluate(script, sourceURL); },
            BoundToLoad::No);
    auto identifier = holdCompletion(std::move(completion));
    runScriptJob(
        [identifier, script, sourceURL](ScriptOnlyScriptThread& thread) {
            auto result = thread.evaluate(script, sourceURL);
            thread.toMain([identifier, result = std::move(result)](ScriptOnlyWebView& view) mutable {
                view.answerCompletion(identifier, std::move(result));
            });
        },
        BoundToLoad::No);
}

// Works like evaluateJavaScript, but calls a function by its dotted path with a JSON array of
// arguments.
void ScriptOnlyWebView::callValidatedScriptFunction(const std::string& functionPath,
                                                    const std::string& argumentsJson,
                                                    ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    ensureContext();
    // As for a script nobody waits for: the main thread is not woken to drop the answer.
    if (!completion)
        return runScriptJob(
            [functionPath, argumentsJson](ScriptOnlyScriptThread& thread) {
                (void)thread.callFunction(functionPath, argumentsJson);
            },
            BoundToLoad::No);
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

// Only documents committed after this call see the script, since injection happens while a
// document is set up.
void ScriptOnlyWebView::addUserScript(const UserScript& script)
{
    MAIN_THREAD_ONLY();
    m_configuration.userScripts.push_back(script);
}

// A handler of the same name is replaced. The current context learns the name through the shim,
// and later contexts get it from makeContext.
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

// About:blank counts as no base, so from a blank page only absolute references resolve. Any GLib
// or parse failure gives no URL.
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

// A scheme handler answers at once, but its answer is delivered through later() with status 200.
// About:blank gives an empty body with status 0, and other non-HTTP schemes fail as unsupported.
// HTTP results are dropped when the view is gone or the generation has moved, checked again after
// report because the delegate runs there.
void ScriptOnlyWebView::fetch(const URL& url, const char* resourceType,
                              std::function<void(ErrorOr<Fetched>)> completion)
{
    std::string type = resourceType;
    auto report = [this, type](const Fetched& fetched, const URL& requested) {
        auto* delegate = this->delegate();
        if (!delegate)
            return;
        ResourceLoad load{fetched.url, type, {}, fetched.statusCode};
        // When the final URL differs from the one asked for, the requested URL is recorded as the
        // redirect.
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
            // Copied as one block; built from the bytes' iterators it went a character at a time.
            const auto& bytes = result->data;
            Fetched fetched{result->response.url(),
                            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            result->response.statusCode()};
            report(fetched, url);
            if (!self || self->m_generation != generation)
                return;
            completion(std::move(fetched));
        });
    // Completed tasks are pruned so the list holds only running ones.
    std::erase_if(m_tasks,
                  [](auto& running) { return running->state() == URLSessionDataTask::State::Completed; });
    m_tasks.push_back(task);
    task->resume();
}

// A request that is not a dictionary is read as empty fields. Every command answers "null" unless
// it returns earlier. Navigate answers true or false, and dialog passes the answer on to be called
// once the delegate has decided. Unknown commands get "null".
void ScriptOnlyWebView::handleBridgeCall(const std::string& command, const Value& request,
                                         std::function<void(std::string)> answer)
{
    static const Dictionary empty;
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

// The delay is clamped to the range 0 to 2147483647 milliseconds, and a non-finite delay becomes
// 0. A repeating timer gets at least 1 ms. For example, a delay of -5 becomes 0 for a one-shot
// timer and 1 for a repeating one.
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
                                                // A one-shot timer leaves the map before the shim
                                                // fires it, so a clearTimeout from its own callback
                                                // finds nothing to cancel.
                                                if (!repeats)
                                                    self->m_timers.erase(identifier);
                                                self->callShim("fireTimer", {std::to_string(identifier)});
                                            });
}

// Type 3 is a reload; any other type is treated as an ordinary navigation. An approved subframe
// navigation only answers true, and loads nothing here. A main-frame load is deferred with
// bindToLoad false, so it runs after the page's script gets its answer, even if the generation
// moves in between.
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

// The dialog names the current page's host. A kind the view does not know is answered "null" at
// once.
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

// The element always receives load or error, even when there is no URL or JavaScript is off. A
// loaded script is posted before scriptLoaded, so it runs before its load event fires.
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
            evaluate(std::move(fetched->body), fetched->url.absoluteString());
        finish(loaded);
    });
}

} // namespace platform
