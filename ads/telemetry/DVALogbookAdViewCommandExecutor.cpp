/*
 * Runs the logging script in a hidden web view. initWithScript injects the script at document
 * start, makes the executor the view's delegate, and queues the load of an empty page on the main
 * queue. When that page finishes loading, the executor counts as loaded. Commands are posted to
 * the main thread and passed to the script function "ZEVA_Logbook".
 */
#include "ads/telemetry/DVALogbookAdViewCommandExecutor.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/web/WebView.h"

namespace ads {

std::shared_ptr<DVALogbookAdViewCommandExecutor>
DVALogbookAdViewCommandExecutor::initWithScript(const std::string& script,
                                                const std::optional<platform::URL>& baseURL)
{
    MAIN_THREAD_ONLY();
    // An empty script gives no executor.
    if (script.empty())
        return nullptr;
    auto maker = DVARegisteredLogbookWebViewConfigurationMaker();
    // A registered configuration maker supplies the base configuration; without one, the default
    // is used.
    auto configuration = maker ? maker->makeLogbookWebViewConfiguration() : platform::WebViewConfiguration();
    configuration.userScripts.push_back({script, platform::UserScript::InjectionTime::AtDocumentStart,
                                         platform::UserScript::Frames::MainFrameOnly});
    auto webView = platform::WebView::create(configuration);
    if (!webView)
        return nullptr;
    auto executor = std::make_shared<DVALogbookAdViewCommandExecutor>(PrivateTag{}, std::move(webView));
    // The delegate is a weak pointer, so the view does not own the executor; the destructor clears
    // it before the view goes.
    executor->m_webView->setDelegate(platform::makeWeakPtr(*executor));

    std::optional<platform::URL> pageURL;
    // Only an http or https base URL is kept; otherwise the page loads without one.
    if (baseURL && (baseURL->scheme() == "http" || baseURL->scheme() == "https"))
        pageURL = baseURL;
    std::weak_ptr<DVALogbookAdViewCommandExecutor> weakExecutor = executor;
    // The load waits for a later main-queue turn, after initWithScript has returned; an executor
    // freed by then is skipped.
    platform::DispatchQueue::main().async([weakExecutor, pageURL] {
        if (auto strongExecutor = weakExecutor.lock())
            strongExecutor->m_webView->loadHTMLString("<head></head><body></body>", pageURL);
    });
    return executor;
}

DVALogbookAdViewCommandExecutor::DVALogbookAdViewCommandExecutor(PrivateTag,
                                                                 std::unique_ptr<platform::WebView> webView)
    : m_webView(std::move(webView))
{
}

DVALogbookAdViewCommandExecutor::~DVALogbookAdViewCommandExecutor()
{
    m_webView->setDelegate(nullptr);
}

void DVALogbookAdViewCommandExecutor::asynchronouslyExecuteCommands(const platform::Array& commands)
{
    std::weak_ptr<DVALogbookAdViewCommandExecutor> weakSelf = weak_from_this();
    // The commands are converted to a JSON-safe array on the caller's thread and captured by value
    // before the hop to the main thread.
    DVARunOnMainThread([weakSelf, commands = dva_JSONSafeArray(commands)] {
        if (auto self = weakSelf.lock())
            self->m_webView->callScriptFunction("ZEVA_Logbook", {platform::Value(commands)});
    });
}

void DVALogbookAdViewCommandExecutor::webViewDidFinishLoad(platform::WebView&)
{
    m_loaded = true;
}

} // namespace ads
