/*
 * Stands in for a web engine: each driving call appends its name to m_calls and its payload to a
 * list per kind, while the simulate methods change the loading state and pass the page's events to
 * the delegate. Script evaluations and function calls share answer, which computes the test's
 * reply at once but hands it to the completion only on a later main run-loop turn, as the engines
 * do.
 */
#include "platform/web/RecordingWebView.h"

#include "platform/foundation/Json.h"
#include "platform/runloop/RunLoop.h"

namespace platform {

RecordingWebView::RecordingWebView(const WebViewConfiguration& configuration) : m_configuration(configuration)
{
}

void RecordingWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL)
{
    m_calls.push_back("loadHTMLString");
    m_htmlLoads.push_back({html, baseURL});
}

void RecordingWebView::loadRequest(const URLRequest& request)
{
    m_calls.push_back("loadRequest");
    m_requestLoads.push_back(request);
}

void RecordingWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    m_calls.push_back("evaluateJavaScript");
    m_evaluatedScripts.push_back(script);
    answer(script, std::move(completion));
}

void RecordingWebView::takeSnapshot(SnapshotCompletion completion)
{
    ++m_snapshotsTaken;
    // Without pixels the base class answers; with them, the picture set at this moment is
    // captured, so a later setSnapshot does not change this reply.
    if (!m_drawsPixels)
        return WebView::takeSnapshot(std::move(completion));
    // Later, as an engine answers.
    RunLoop::main().performAfterDelay(
        std::chrono::milliseconds(0),
        [completion = std::move(completion), picture = m_snapshot] { completion(picture); });
}

void RecordingWebView::callValidatedScriptFunction(const std::string& functionPath,
                                                   const std::string& argumentsJson,
                                                   ScriptCompletion completion)
{
    m_calls.push_back("callScriptFunction");
    auto arguments = parseJson(argumentsJson);
    // Recorded under the public name "callScriptFunction"; arguments that do not parse as a JSON
    // array are recorded as an empty array.
    m_functionCalls.push_back(
        {functionPath, arguments.isError() || !arguments->asArray() ? Array() : *arguments->asArray()});
    answer(functionPath, std::move(completion));
}

void RecordingWebView::answer(const std::string& scriptOrPath, ScriptCompletion completion)
{
    // With no completion the test's script answer is not consulted at all, so its side effects
    // happen only for calls that wait for a result.
    if (!completion)
        return;
    ErrorOr<Value> result = m_scriptAnswer ? m_scriptAnswer(scriptOrPath) : ErrorOr<Value>(Value());
    // Answered from the run loop, as the engines answer.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [completion = std::move(completion),
                                                                     result = std::move(result)]() mutable {
        completion(std::move(result));
    });
}

void RecordingWebView::addUserScript(const UserScript& script)
{
    m_calls.push_back("addUserScript");
    m_configuration.userScripts.push_back(script);
}

void RecordingWebView::addScriptMessageHandler(const std::string& name, ScriptMessageHandler handler)
{
    m_calls.push_back("addScriptMessageHandler");
    // Registering a name twice keeps only the newer handler.
    m_messageHandlers.insert_or_assign(name, std::move(handler));
}

void RecordingWebView::removeScriptMessageHandler(const std::string& name)
{
    m_calls.push_back("removeScriptMessageHandler");
    m_messageHandlers.erase(name);
}

bool RecordingWebView::simulateNavigation(const NavigationAction& action)
{
    return askShouldStartLoad(action);
}

void RecordingWebView::simulateStartLoad(const URL& url)
{
    m_loading = true;
    m_url = url;
    if (auto* delegate = this->delegate())
        delegate->webViewDidStartLoad(*this);
}

// Commit leaves the loading flag and the URL as they are.
void RecordingWebView::simulateCommitLoad()
{
    if (auto* delegate = this->delegate())
        delegate->webViewDidCommitLoad(*this);
}

void RecordingWebView::simulateFinishLoad()
{
    m_loading = false;
    if (auto* delegate = this->delegate())
        delegate->webViewDidFinishLoad(*this);
}

void RecordingWebView::simulateFailLoad(const Error& error)
{
    m_loading = false;
    if (auto* delegate = this->delegate())
        delegate->webViewDidFailLoadWithError(*this, error);
}

bool RecordingWebView::simulateScriptMessage(const std::string& name, Value body)
{
    auto found = m_messageHandlers.find(name);
    if (found == m_messageHandlers.end())
        return false;
    // The handler is copied before it runs so it can remove its own registration without
    // destroying the function being called.
    auto handler = found->second;
    handler({name, std::move(body)});
    return true;
}

void RecordingWebView::simulateResourceLoad(const ResourceLoad& load)
{
    if (auto* delegate = this->delegate())
        delegate->webViewDidObserveResourceLoad(*this, load);
}

void RecordingWebView::terminateWebContentProcess()
{
    m_calls.push_back("terminateWebContentProcess");
    // The weak pointer lets the view be destroyed before that turn; the termination is then
    // dropped.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [self = makeWeakPtr(*this)] {
        if (self)
            self->simulateProcessTermination();
    });
}

void RecordingWebView::simulateProcessTermination()
{
    m_loading = false;
    if (auto* delegate = this->delegate())
        delegate->webViewProcessDidTerminate(*this);
}

void RecordingWebView::simulateContentSize(const Size& size)
{
    if (auto* delegate = this->delegate())
        delegate->webViewDidChangeContentSize(*this, size);
}

} // namespace platform
