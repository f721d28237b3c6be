/*
 * Holds the parts of WebView that do not depend on the engine: picking the engine in create, the
 * process-wide URI scheme handlers, turning touches into taps and pans, checking function paths,
 * and sending dialogs and navigation questions to the delegate. Dialog completions pass through
 * answeredOnce, so a delegate that answers twice or never still gives the page exactly one answer.
 * Between calls, the touch handlers keep m_tapStart from a one-finger press, and m_panFrom once
 * that finger has moved past kTapSlop.
 */
#include "platform/web/WebView.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/Json.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Touch.h"
#include "platform/web/EngineModules.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "platform/web/WebKitGtkWebView.h"

#include <gtk/gtk.h>

#include <cmath>
#include <map>

namespace platform {

namespace {

// Empty until a test sets one; create and the warm-up both check whether it is set.
WebView::Factory& factoryForTesting()
{
    static WebView::Factory factory;
    return factory;
}

// std::less<> lets uriSchemeHandler look up a string_view without building a string.
std::map<std::string, URISchemeHandler, std::less<>>& schemeHandlers()
{
    static std::map<std::string, URISchemeHandler, std::less<>> handlers;
    return handlers;
}

// How far a finger may wander between press and release and still tap rather than drag.
constexpr double kTapSlop = 10;

// Only ASCII letters count, so any other byte makes a path invalid.
bool isIdentifierStart(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           character == '_' || character == '$';
}

bool isIdentifierPart(char character)
{
    return isIdentifierStart(character) || (character >= '0' && character <= '9');
}

// Answers a dialog exactly once: the first call counts, later ones are ignored, and a completion that
// is dropped unanswered gives the default answer, so a page never waits forever on a dialog.
template<typename... Arguments> class OnceAnswer {
public:
    OnceAnswer(std::function<void(Arguments...)> answer, std::function<void()> answerDefault)
        : m_answer(std::move(answer)), m_answerDefault(std::move(answerDefault))
    {
    }
    ~OnceAnswer()
    {
        // Runs when the last copy of the wrapping lambda is destroyed without having been called.
        if (!m_answered && m_answerDefault)
            m_answerDefault();
    }
    void operator()(Arguments... arguments)
    {
        // exchange sets the flag and returns its old value, so only the first call reaches
        // m_answer.
        if (std::exchange(m_answered, true))
            return;
        m_answer(std::move(arguments)...);
    }

private:
    std::function<void(Arguments...)> m_answer;
    std::function<void()> m_answerDefault;
    bool m_answered{false};
};

template<typename... Arguments>
std::function<void(Arguments...)> answeredOnce(std::function<void(Arguments...)> answer,
                                               std::function<void()> answerDefault)
{
    // Shared, so every copy of the returned function sees one answered flag and the default runs
    // at most once.
    auto once = std::make_shared<OnceAnswer<Arguments...>>(std::move(answer), std::move(answerDefault));
    return [once](Arguments... arguments) { (*once)(std::move(arguments)...); };
}

} // namespace

std::unique_ptr<WebView> WebView::create(const WebViewConfiguration& configuration)
{
    if (auto& factory = factoryForTesting())
        return factory(configuration);
    // Pages are shown with WebKitGTK wherever a display is open; without one they still run.
    if (gdk_display_get_default())
        return std::make_unique<WebKitGtkWebView>(configuration);
    return std::make_unique<ScriptOnlyWebView>(configuration);
}

void WebView::warmUpEngineInBackground()
{
    MAIN_THREAD_ONLY();
    static bool started = false;
    // started is set only after the factory and display checks pass, so a call made before a
    // display opens can still warm up on a later call.
    if (factoryForTesting() || !gdk_display_get_default() || std::exchange(started, true))
        return;
    startWarmUp([] {
        // The load runs on the warm-up thread, and the engine's set-up is posted to the main
        // thread only if the load succeeded.
        if (!loadWebKitEngine().isError())
            DispatchQueue::main().async([] { WebKitGtkWebView::setUpEngineInSlices(); });
    });
}

void WebView::setFactoryForTesting(Factory factory)
{
    factoryForTesting() = std::move(factory);
}

void WebView::registerURISchemeHandler(const std::string& scheme, URISchemeHandler handler)
{
    // Registering a scheme again replaces its handler.
    schemeHandlers().insert_or_assign(scheme, std::move(handler));
}

const URISchemeHandler* WebView::uriSchemeHandler(std::string_view scheme)
{
    auto& handlers = schemeHandlers();
    auto found = handlers.find(scheme);
    return found == handlers.end() ? nullptr : &found->second;
}

void WebView::forEachURISchemeHandler(
    const std::function<void(const std::string&, const URISchemeHandler&)>& visit)
{
    for (auto& [scheme, handler] : schemeHandlers())
        visit(scheme, handler);
}

WebView::~WebView() = default;

void WebView::touchesBegan(const std::vector<Touch*>& touches)
{
    View::touchesBegan(touches);
    // A press with more than one finger clears the start, so it leads to neither a tap nor a pan.
    m_tapStart = touches.size() == 1 ? std::optional(touches.front()->locationInView(this)) : std::nullopt;
    m_panFrom.reset();
}

void WebView::touchesMoved(const std::vector<Touch*>& touches)
{
    View::touchesMoved(touches);
    if (!m_tapStart || touches.size() != 1 || !takesNativeInput())
        return;
    Point now = touches.front()->locationInView(this);
    if (!m_panFrom) {
        // A move within 10 points of the press still counts as a tap: a move of (6, 8) is exactly
        // 10 and does not start a pan.
        if (std::hypot(now.x - m_tapStart->x, now.y - m_tapStart->y) <= kTapSlop)
            return;
        // The first pan step is measured from the press, so the movement inside the slop is not
        // lost.
        m_panFrom = *m_tapStart;
    }
    // Offsets are per move: moving from (0,0) to (12,0) and then to (15,4) pans by (12,0) and then
    // (3,4), always at the press point.
    panPage(*m_tapStart, {now.x - m_panFrom->x, now.y - m_panFrom->y});
    m_panFrom = now;
}

void WebView::touchesEnded(const std::vector<Touch*>& touches)
{
    View::touchesEnded(touches);
    auto start = std::exchange(m_tapStart, std::nullopt);
    // Ending a pan never also clicks.
    if (std::exchange(m_panFrom, std::nullopt))
        return pageDidEndPan();
    // A page that takes the real pointer has had its click from the engine.
    if (!start || touches.size() != 1 || takesNativeInput())
        return;
    Point end = touches.front()->locationInView(this);
    // A release farther than kTapSlop from the press, or outside the bounds, is not a tap.
    if (std::hypot(end.x - start->x, end.y - start->y) > kTapSlop || !bounds().contains(end))
        return;
    clickPageAtPoint(end);
}

void WebView::touchesCancelled(const std::vector<Touch*>& touches)
{
    View::touchesCancelled(touches);
    m_tapStart.reset();
    if (std::exchange(m_panFrom, std::nullopt))
        pageDidEndPan();
}

bool WebView::isScriptFunctionPath(std::string_view path)
{
    // atStart is true before each identifier, so every segment must begin with a start character,
    // and an empty path or a trailing dot fails at the end: "a.b1" passes, while "a..b", "a." and
    // "1a" fail.
    bool atStart = true;
    for (char character : path) {
        if (atStart) {
            if (!isIdentifierStart(character))
                return false;
            atStart = false;
        } else if (character == '.') {
            atStart = true;
        } else if (!isIdentifierPart(character)) {
            return false;
        }
    }
    return !path.empty() && !atStart;
}

void WebView::setDrawsBackground(bool drawsBackground)
{
    // Engines hear drawsBackgroundDidChange only when the value really changes.
    if (m_drawsBackground == drawsBackground)
        return;
    m_drawsBackground = drawsBackground;
    drawsBackgroundDidChange();
}

void WebView::callScriptFunction(const std::string& functionPath, const Array& arguments,
                                 ScriptCompletion completion)
{
    if (!isScriptFunctionPath(functionPath)) {
        if (completion)
            completion(Error("WKErrorDomain", 5, "Not a function name: " + functionPath));
        return;
    }
    // All the arguments are serialised as one JSON array text.
    callValidatedScriptFunction(functionPath, toJson(Value(arguments)), std::move(completion));
}

Error WebView::scriptExceptionError(const std::string& message)
{
    return Error("WKErrorDomain", 4, "A JavaScript exception occurred: " + message);
}

Error WebView::cancelledLoadError(const std::optional<URL>& url)
{
    return makeURLError(URLErrorCode::Cancelled, url ? &*url : nullptr);
}

std::string WebView::userAgent() const
{
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
}

void WebView::takeSnapshot(SnapshotCompletion completion)
{
    // No pixels to take; the answer still comes later, as the engines' pictures do.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                      [completion = std::move(completion)] { completion(nullptr); });
}

bool WebView::askShouldStartLoad(const NavigationAction& action)
{
    auto* delegate = m_delegate.get();
    if (!delegate)
        return true;
    // A request that already has a User-Agent header is passed on as it is; otherwise a copy gets
    // the engine's.
    if (action.request.valueForHTTPHeaderField("User-Agent"))
        return delegate->webViewShouldStartLoadWithRequest(*this, action);
    NavigationAction withUserAgent = action;
    withUserAgent.request.setValueForHTTPHeaderField(userAgent(), "User-Agent");
    return delegate->webViewShouldStartLoadWithRequest(*this, withUserAgent);
}

void WebView::runAlertPanel(const ScriptDialog& dialog, std::function<void()> completion)
{
    auto* delegate = m_delegate.get();
    if (!delegate)
        return completion();
    // The completion also serves as the default, so an alert dropped unanswered still completes.
    delegate->webViewRunJavaScriptAlertPanel(*this, dialog, answeredOnce<>(completion, completion));
}

void WebView::runConfirmPanel(const ScriptDialog& dialog, std::function<void(bool)> completion)
{
    auto* delegate = m_delegate.get();
    // Without a delegate, a confirm is refused and a text prompt gets no text.
    if (!delegate)
        return completion(false);
    delegate->webViewRunJavaScriptConfirmPanel(
        *this, dialog, answeredOnce<bool>(completion, [completion] { completion(false); }));
}

void WebView::runTextInputPanel(const ScriptDialog& dialog,
                                std::function<void(std::optional<std::string>)> completion)
{
    auto* delegate = m_delegate.get();
    if (!delegate)
        return completion(std::nullopt);
    delegate->webViewRunJavaScriptTextInputPanel(
        *this, dialog,
        answeredOnce<std::optional<std::string>>(completion, [completion] { completion(std::nullopt); }));
}

} // namespace platform
