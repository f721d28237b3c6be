#pragma once

// WebView: one web page in a view, whichever engine runs it. Owners (the ad SDK's ad views and its
// hidden core page) talk only to this interface and hear back through WebViewDelegate, so they cannot
// tell the engines apart:
// - WebKitGtkWebView: a real WebKitGTK view placed over this view's frame in the window (needs a
//   display);
// - ScriptOnlyWebView: JavaScriptCore with a small window/document shim, no display (hidden pages,
//   headless tests);
// - RecordingWebView: a test double that records calls.
// WebView::create picks the engine for this process. Owned by its superview or its maker; main thread
// only.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/NativeInputContent.h"
#include "platform/ui/View.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Image;

struct ScriptMessage {
    std::string name;
    // The posted value as JSON carries it (functions and other non-JSON values arrive as null).
    Value body;
};
using ScriptMessageHandler = std::function<void(const ScriptMessage&)>;
// The script's result as JSON carries it, or an error (domain "WKErrorDomain", code 4, for an exception).
using ScriptCompletion = std::function<void(ErrorOr<Value>)>;

// What a custom URI scheme handler answers for one URL.
struct URISchemeResponse {
    std::string data;
    std::string mimeType;
};
using URISchemeHandler = std::function<ErrorOr<URISchemeResponse>(const URL&)>;

class WebView : public View, public NativeInputContent {
public:
    using Factory = std::function<std::unique_ptr<WebView>(const WebViewConfiguration&)>;

    // The WebKitGTK engine when a display is open, the script-only engine otherwise; a factory set for
    // testing overrides both. Neither engine is loaded here: WebKitGTK loads with a view's first page,
    // the script-only engine in its script host, and either's pages fail when it cannot be had. Null
    // only from a factory.
    static std::unique_ptr<WebView> create(const WebViewConfiguration& = {});
    static void setFactoryForTesting(Factory);
    // Loads the engine create() would pick on a thread of its own (a warm-up), so the first web view
    // does not wait a tenth of a second or more for it on the main thread: WebKitGTK's module when a
    // display is open; the script-only engine loads nothing in this process. For after the first frame,
    // which the engine must not delay; WebKitGTK's own set-up of the process then follows on the main
    // thread in idle slices (WebKitGtkWebView::setUpEngineInSlices). Once per process; main thread;
    // returns at once.
    static void warmUpEngineInBackground();

    // Serves every later load of `scheme` URLs (pages, scripts, frames) in every web view of the
    // process. Register before the first web view is made; a scheme is registered once.
    static void registerURISchemeHandler(const std::string& scheme, URISchemeHandler);

    ~WebView() override;
    std::string_view className() const override { return "WebView"; }

    WebViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(WeakPtr<WebViewDelegate> delegate) { m_delegate = delegate; }

    // Loads the HTML as if it came from `baseURL` (about:blank when none). Asks the delegate first,
    // as for every main-frame navigation.
    virtual void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) = 0;
    virtual void loadRequest(const URLRequest&) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;
    // The current document's URL; nothing before the first commit.
    virtual std::optional<URL> url() const = 0;

    // Ends the process that runs the page, as if it had crashed, for a page that asks too much of the
    // app: the delegate hears webViewProcessDidTerminate (after this call returns), scripts waiting for
    // an answer fail, and the view stays blank until the next load.
    virtual void terminateWebContentProcess() = 0;

    // Runs the script in the main frame's page. Without a completion the result is dropped.
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion = nullptr) = 0;
    // Calls the function at `functionPath` (identifiers joined by dots, e.g. "mraid.fireReadyEvent")
    // with the arguments handed over as JSON data, never spliced into script text, so any string
    // arrives intact. A path that is not a plain identifier path fails with "WKErrorDomain" 5.
    void callScriptFunction(const std::string& functionPath, const Array& arguments,
                            ScriptCompletion = nullptr);

    // Added to every later load (documents already loaded do not run it).
    virtual void addUserScript(const UserScript&) = 0;
    // window.webkit.messageHandlers.<name>.postMessage(body) reaches the handler; registering a name
    // again replaces its handler.
    virtual void addScriptMessageHandler(const std::string& name, ScriptMessageHandler) = 0;
    virtual void removeScriptMessageHandler(const std::string& name) = 0;

    static bool isScriptFunctionPath(std::string_view);

    // Every touch comes through the view tree first, so the page's ad view and its recognisers see it.
    // An engine whose widget takes the real pointer (takesNativeInput) then gets the events
    // themselves from the window host, and a finger dragged past a tap's reach pans its page, as on
    // the phone, without the page taking the press for a click. Any other engine gets a tap that
    // begins and ends on this view as a click at that point.
    void touchesBegan(const std::vector<Touch*>&) override;
    void touchesMoved(const std::vector<Touch*>&) override;
    void touchesEnded(const std::vector<Touch*>&) override;
    void touchesCancelled(const std::vector<Touch*>&) override;
    // No engine but WebKitGTK's takes the real pointer.
    bool takesNativeInput() const override { return false; }
    bool isPanningNativeContent() const override { return m_panFrom.has_value(); }

    // What the engine sends as its "User-Agent". Every navigation the delegate is asked about carries
    // it in that header, as the phone OS's web views do, so their owners can learn it.
    virtual std::string userAgent() const;

    // Whether the engine paints the page (the script-only engine lays out and paints nothing). The
    // engines draw outside the view tree, so a picture of the tree shows none of a page's pixels.
    virtual bool drawsPixels() const { return false; }
    // Whether the page loads a "data:" address within its own process (the script-only engine loads
    // only http(s), "about:blank" and the schemes the app answers).
    virtual bool loadsDataAddresses() const { return false; }
    // Whether the engine paints its own white background under the page (the default). Without it the
    // parts of the page that paint nothing show the views beneath, as a web view that is not opaque and
    // has a clear background does on the phone.
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool drawsBackground);
    // The engine's picture of the visible page, at the view's size, handed over later on the main
    // thread. What the page leaves unpainted stays transparent, so the picture holds only what the page
    // drew. Null when the engine draws no pixels or the picture could not be taken (a view in no window).
    using SnapshotCompletion = std::function<void(std::shared_ptr<const Image>)>;
    virtual void takeSnapshot(SnapshotCompletion);

protected:
    WebView() = default;

    virtual void callValidatedScriptFunction(const std::string& functionPath,
                                             const std::string& argumentsJson, ScriptCompletion) = 0;
    // Clicks the page's element at the point (in this view's coordinates). An engine that lays out
    // no page has no element there and ignores it.
    virtual void clickPageAtPoint(const Point&) {}
    // Pans the page under the point (in this view's coordinates) with the finger: its content moves
    // by the offset. Ended by pageDidEndPan().
    virtual void panPage(const Point&, const Point& /*offset*/) {}
    virtual void pageDidEndPan() {}
    // The engine follows drawsBackground().
    virtual void drawsBackgroundDidChange() {}

    static const URISchemeHandler* uriSchemeHandler(std::string_view scheme);
    static void
    forEachURISchemeHandler(const std::function<void(const std::string& scheme, const URISchemeHandler&)>&);
    static Error scriptExceptionError(const std::string& message);
    // NSURLErrorDomain -999 for a load replaced or stopped, with the failing URL.
    static Error cancelledLoadError(const std::optional<URL>&);

    // Delegate calls; each answers the default when there is no delegate.
    bool askShouldStartLoad(const NavigationAction&);
    void runAlertPanel(const ScriptDialog&, std::function<void()> completion);
    void runConfirmPanel(const ScriptDialog&, std::function<void(bool)> completion);
    void runTextInputPanel(const ScriptDialog&, std::function<void(std::optional<std::string>)> completion);

private:
    WeakPtr<WebViewDelegate> m_delegate;
    std::optional<Point> m_tapStart;
    // Where the finger panning the page was last, while it does.
    std::optional<Point> m_panFrom;
    bool m_drawsBackground{true};
};

} // namespace platform
