/*
 * Gives one script-only view a worker thread that owns its script host process and turns each
 * script request into a message exchange with it. The view posts jobs, optionally tagged with a
 * generation. run takes them one at a time and drops those whose generation is no longer current.
 * Each request sends one message and reads until "done". Meanwhile it forwards the host's bridge
 * reports and console lines to the main loop through toMain, and answers "call" messages by
 * waiting for the main thread in answerOnMain. abandon, called from the view, stops the thread,
 * kills a host that may be stuck, and joins.
 */
#include "platform/web/ScriptOnlyScriptThread.h"

#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/RunLoop.h"
#include "platform/web/ScriptHostProcess.h"
#include "platform/web/ScriptOnlyWebView.h"

#include <glib.h>

namespace platform {

namespace {

// Decoded on the script thread, which has the text: the main thread gets the value.
Value bridgePayload(const std::string& json)
{
    // An unparsable payload becomes an empty Value rather than failing the call.
    auto parsed = parseJson(json);
    return parsed.isError() ? Value() : parsed.releaseValue();
}

} // namespace

// Returned for every answer that never came, so a dead host looks the same to callers as a closed
// page.
Error ScriptOnlyScriptThread::closedPageError()
{
    return ScriptOnlyWebView::scriptExceptionError("the page was closed");
}

ScriptOnlyScriptThread::ScriptOnlyScriptThread(PrivateTag, ScriptOnlyWebView& view, bool javaScriptEnabled)
    : m_javaScriptEnabled(javaScriptEnabled), m_view(&view)
{
}

ScriptOnlyScriptThread::~ScriptOnlyScriptThread() = default;

std::shared_ptr<ScriptOnlyScriptThread> ScriptOnlyScriptThread::start(ScriptOnlyWebView& view,
                                                                      bool javaScriptEnabled)
{
    // PrivateTag limits construction to start, whose shared ownership lets toMain and answerOnMain
    // use shared_from_this.
    auto thread = std::make_shared<ScriptOnlyScriptThread>(PrivateTag{}, view, javaScriptEnabled);
    // Jobs posted meanwhile wait for it; abandon() waits for it to be there.
    makeThreadElsewhereIfIdle([thread] {
        // The lambda owns a shared_ptr, so the object lives as long as run does. m_thread is
        // stored under the lock and announced, which ends abandon's wait for a joinable thread.
        std::thread running([thread] { thread->run(); });
        {
            MutexLocker lock(thread->m_mutex);
            thread->m_thread = std::move(running);
        }
        thread->m_wake.notifyAll();
    });
    return thread;
}

// A job with no generation always runs. A job with one runs only if it still equals m_generation
// when taken: a job posted with 4 is skipped after setGeneration(5).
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
    // In order: a job is running and not parked on the main thread; a job is running or queued;
    // and the progress counter. Comparing two counter readings tells a stalled job from one still
    // exchanging messages.
    return {m_inJob && !m_waitingForMain, m_inJob || !m_jobs.empty(), m_progress};
}

void ScriptOnlyScriptThread::abandon()
{
    // Cleared first, so runMainActions delivers nothing more to the view.
    m_view = nullptr;
    // Destroyed outside the lock: they may hold references to this thread.
    std::deque<std::function<void(ScriptOnlyWebView&)>> undelivered;
    {
        MutexLocker lock(m_mutex);
        m_abandoned = true;
        // Queued jobs are dropped. Undelivered main-thread actions move to a local, which is
        // destroyed only when this function returns.
        m_jobs.clear();
        undelivered.swap(m_toMain);
        // Whatever the host runs ends here; the thread, waiting on it, hears its channel close.
        if (m_runningHost)
            m_runningHost->kill();
    }
    // Wakes whatever run or answerOnMain is waiting on, so each sees m_abandoned.
    m_wake.notifyAll();
    std::thread running;
    {
        MutexLocker lock(m_mutex);
        // start's lambda may not have stored the thread yet.
        while (!m_thread.joinable())
            m_wake.wait(m_mutex);
        running = std::move(m_thread);
    }
    // Joined outside the lock, because run takes m_mutex on its way out.
    running.join();
}

void ScriptOnlyScriptThread::makeContext(const std::string& href, const std::string& state,
                                         const std::vector<std::string>& messageHandlerNames)
{
    // href, state, then one field per handler name, matching the host's split at index 2.
    std::vector<std::string> fields{href, state};
    fields.insert(fields.end(), messageHandlerNames.begin(), messageHandlerNames.end());
    (void)request({"makeContext", std::move(fields)});
}

void ScriptOnlyScriptThread::releaseContext()
{
    (void)request({"releaseContext", {}});
}

ErrorOr<Value> ScriptOnlyScriptThread::evaluate(const std::string& source, const std::string& sourceURL)
{
    return valueOfAnswer(request({"evaluate", {source, sourceURL}}));
}

void ScriptOnlyScriptThread::runForEffects(const std::string& source, const std::string& sourceURL)
{
    (void)request({"runForEffects", {source, sourceURL}});
}

void ScriptOnlyScriptThread::callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson)
{
    // The entry point first, then the arguments, matching the host's split at index 1.
    std::vector<std::string> fields{entryPoint};
    fields.insert(fields.end(), argumentsJson.begin(), argumentsJson.end());
    (void)request({"callShim", std::move(fields)});
}

ErrorOr<Value> ScriptOnlyScriptThread::callFunction(const std::string& functionPath,
                                                    const std::string& argumentsJson)
{
    return valueOfAnswer(request({"callFunction", {functionPath, argumentsJson}}));
}

ErrorOr<Value> ScriptOnlyScriptThread::valueOfAnswer(const ErrorOr<std::vector<std::string>>& answer)
{
    if (answer.isError())
        return closedPageError();
    const auto& fields = answer.value();
    // A bare "done", as the host sends after makeContext, has no value to read.
    if (fields.size() < 2)
        return closedPageError();
    if (fields[0] == "error")
        return ScriptOnlyWebView::scriptExceptionError(fields[1]);
    // The script's value as JSON; undefined, and what JSON cannot carry, read as null.
    auto parsed = fields[1].empty() ? ErrorOr<Value>(Value()) : parseJson(fields[1]);
    // "" gives null and "[1,2]" gives an array. Unparsable text also gives null.
    return parsed.isError() ? Value() : parsed.releaseValue();
}

void ScriptOnlyScriptThread::toMain(std::function<void(ScriptOnlyWebView&)> action)
{
    bool isFirst;
    {
        MutexLocker lock(m_mutex);
        isFirst = m_toMain.empty();
        m_toMain.push_back(std::move(action));
    }
    // Only the action that finds the queue empty schedules runMainActions, which drains the queue.
    // Three console lines arriving before the main loop turns are delivered by one pass, in order.
    if (!isFirst)
        return;
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                      [self = shared_from_this()] { self->runMainActions(); });
}

void ScriptOnlyScriptThread::run()
{
    // Runs without the lock, because both the spawn and the wait for the greeting can block.
    bool ready = startHost();
    MutexLocker lock(m_mutex);
    // Without a host no job can run; the view gives up on this thread as soon as it hears why.
    while (!ready && !m_abandoned)
        m_wake.wait(m_mutex);
    while (true) {
        while (!m_abandoned && m_jobs.empty())
            m_wake.wait(m_mutex);
        if (m_abandoned)
            break;
        QueuedJob next = std::move(m_jobs.front());
        m_jobs.pop_front();
        // A job from an older generation is dropped without running.
        if (next.generation && *next.generation != m_generation)
            continue;
        m_inJob = true;
        ++m_progress;
        // The lock is released while the job runs, so post, activity and abandon never wait on the
        // host. m_progress moves on both sides of the job.
        lock.unlock();
        next.job(*this);
        lock.lock();
        m_inJob = false;
        ++m_progress;
    }
    // Cleared under the lock so abandon stops using the pointer before m_host is destroyed.
    m_runningHost = nullptr;
    lock.unlock();
    // Ended (if it still runs) and waited for.
    m_host.reset();
}

bool ScriptOnlyScriptThread::startHost()
{
    auto spawned = ScriptHostProcess::spawn(m_javaScriptEnabled);
    if (spawned.isError()) {
        // A host that cannot be spawned makes the view give up with the spawn error.
        toMain([error = spawned.error()](ScriptOnlyWebView& view) { view.abandonScript(error); });
        return false;
    }
    {
        MutexLocker lock(m_mutex);
        // If abandon ran during the spawn, it found no host to kill. The new process is dropped
        // here, and its destructor kills and reaps it.
        if (m_abandoned)
            return false;
        // Published under the lock so abandon can kill the host from another thread while this one
        // is blocked on the channel.
        m_runningHost = spawned->get();
    }
    m_host = spawned.releaseValue();
    // If abandon kills the host, this receive fails. hostEnded then sees m_abandoned and stays
    // silent.
    auto hello = m_host->channel().receive();
    if (hello.isError() || (hello->kind != "ready" && hello->kind != "failed")) {
        hostEnded(hello.isError() ? hello.error() : Error("TPCScriptHostErrorDomain", 1, "no greeting"));
        return false;
    }
    if (hello->kind == "failed") {
        // The host could not load the engine: the page fails with the loader's own error.
        auto code = std::strtoll(hello->field(1).c_str(), nullptr, 10);
        toMain([error = Error(hello->field(0), code, hello->field(2))](ScriptOnlyWebView& view) {
            view.abandonScript(error);
        });
        return false;
    }
    noteProgress();
    return true;
}

ErrorOr<std::vector<std::string>> ScriptOnlyScriptThread::request(ScriptHostMessage message)
{
    // After hostEnded, m_host is null, so every later request fails at once.
    if (!m_host)
        return closedPageError();
    auto ended = [this](const Error& error) {
        hostEnded(error);
        return error;
    };
    if (auto sent = m_host->channel().send(message); sent.isError())
        return ended(sent.error());
    while (true) {
        auto received = m_host->channel().receive();
        if (received.isError())
            return ended(received.error());
        // Each message from the host counts as progress.
        noteProgress();
        auto& said = *received;
        if (said.kind == "done")
            return std::move(said.fields);
        if (said.kind == "bridge") {
            // A report needs no answer, so handleBridgeCall gets no completion.
            toMain([command = said.field(0), request = bridgePayload(said.field(1))](
                       ScriptOnlyWebView& view) { view.handleBridgeCall(command, request, nullptr); });
        } else if (said.kind == "console") {
            toMain(
                [text = said.field(0)](ScriptOnlyWebView& view) { view.m_consoleMessages.push_back(text); });
        } else if (said.kind == "call") {
            // Field 0 is the host's call number, echoed in the answer so the host can match it;
            // fields 1 and 2 are the command and payload.
            auto answer = answerOnMain(said.field(1), said.field(2));
            if (auto sent = m_host->channel().send({"answer", {said.field(0), answer}}); sent.isError())
                return ended(sent.error());
        } else {
            // An unexpected kind is treated as a broken host and ends it.
            return ended(Error("TPCScriptHostErrorDomain", 1, "The script host said “" + said.kind + "”."));
        }
    }
}

std::string ScriptOnlyScriptThread::answerOnMain(const std::string& command, const std::string& payload)
{
    std::uint64_t call;
    {
        MutexLocker lock(m_mutex);
        // Calls are numbered so each answer lands in its own slot. m_waitingForMain keeps activity
        // from reporting a running script while this thread only waits.
        call = ++m_lastCall;
        m_waitingForMain = true;
    }
    toMain([self = shared_from_this(), call, command,
            request = bridgePayload(payload)](ScriptOnlyWebView& view) {
        // The completion may run on a later turn of the main loop. It holds self, so it can still
        // store its answer after the thread has moved on.
        view.handleBridgeCall(command, request, [self, call](std::string answer) {
            {
                MutexLocker lock(self->m_mutex);
                self->m_answers.emplace(call, std::move(answer));
            }
            self->m_wake.notifyAll();
        });
    });
    MutexLocker lock(m_mutex);
    // abandon wakes this too; with no answer stored, the host is told "null".
    while (!m_abandoned && !m_answers.contains(call))
        m_wake.wait(m_mutex);
    m_waitingForMain = false;
    ++m_progress;
    // extract removes the entry, so m_answers does not grow with each call.
    auto answer = m_answers.extract(call);
    return answer ? std::move(answer.mapped()) : std::string("null");
}

void ScriptOnlyScriptThread::hostEnded(const Error& error)
{
    bool wasAsked;
    {
        MutexLocker lock(m_mutex);
        wasAsked = m_abandoned;
        // Cleared before m_host is destroyed, so abandon never kills a freed object.
        m_runningHost = nullptr;
    }
    m_host.reset();
    // After abandon, the host's end was requested, so no warning or page failure follows.
    if (wasAsked)
        return;
    // A host that ended on its own took the page's scripts with it, as a crashed web process does.
    g_warning("ScriptOnlyWebView: the script host ended: %s", error.localizedDescription().c_str());
    toMain([](ScriptOnlyWebView& view) {
        view.abandonScript(Error("WKErrorDomain", webContentTerminatedCode, "The page's script host ended."));
    });
}

void ScriptOnlyScriptThread::noteProgress()
{
    MutexLocker lock(m_mutex);
    ++m_progress;
}

void ScriptOnlyScriptThread::runMainActions()
{
    // m_view is checked again after each action, since that action may destroy the view.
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
    // Once the view is gone, the remaining actions are dropped.
    MutexLocker lock(m_mutex);
    m_toMain.clear();
}

} // namespace platform
