#pragma once

// WebKitGtkWebView: the web-view engine for a display. A real WebKitWebView (WebKitGTK 6.0) placed over
// this view's frame in the window host's overlay layer, so it shows in the window and in its snapshots.
// Built from a WebViewConfiguration fixed at creation; it reports navigations with their type and user
// gesture, load start/commit/finish/fail (a replaced load fails with NSURLErrorDomain -999, a failed one
// never finishes), a terminated web process, script dialogs, content size (from a resize observer
// script) and the resource loads it observes. Shown in the app's window, the widget takes the real
// pointer, wheel and keys where the app's hit test finds the view (WindowHost says how), so a page
// sees trusted clicks, hover and its own scrolling; a finger dragged over it pans the page. A page whose web
// process stops answering (a busy loop) is ended as a crashed one is (PageResponsivenessWatchdog.h), so it
// does not burn a core for as long as it lives; a script dialog up in any page of the process holds them all,
// and is not taken for that. WebKitGTK cannot substitute http(s) loads; local scripts come from a custom URI
// scheme (WebView::registerURISchemeHandler).
//
// The WebKitGTK widget, and with it WebKitGTK's module (EngineModules.h) and the view's web process,
// are made with the view once the module is loaded, else at the view's first page or script: a view
// made before the app's first frame (a screen's banner) maps no engine and starts no process until its
// ad has come. Until then the view keeps its user scripts and message handlers for the widget, has no
// page and goes nowhere. When WebKitGTK cannot be loaded, the view's loads and scripts fail (the loader
// logs why).
//
// Owned like any view; main thread only.

#include "platform/runloop/Cancellable.h"
#include "platform/web/PageResponsivenessWatchdog.h"
#include "platform/web/WebView.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

typedef struct _GdkFrameClock GdkFrameClock;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace platform {

class LaunchingProcessLoadQueue;

class WebKitGtkWebView final : public WebView {
public:
    explicit WebKitGtkWebView(const WebViewConfiguration& = {});
    ~WebKitGtkWebView() override;

    std::string_view className() const override { return "WebKitGtkWebView"; }

    // A load asked for here must commit (or fail) in time: the request's timeout for a request, this for
    // HTML, well above a web process's start under heavy load. Past it the delegate hears it failed as
    // timed out: the engine can stall a page before its commit for good (seen with two first loads in a
    // web process just started), and its load would otherwise never end.
    static constexpr std::chrono::seconds htmlCommitLimit{30};

    // The GtkFixed over the window's drawing that web views are placed in, for tests that make their own;
    // null falls back to the live window host's overlay layer. Views made while there is neither stay off
    // screen (in a window never shown) but still load and run.
    static void setHostLayer(GtkWidget* fixed);

    // Does WebKitGTK's one-time set-up of the process (its classes, its script engine, its first
    // settings: a tenth of a second of the main thread or more on a busy machine), which must run on
    // the main thread, a step at a time in idle turns of the main loop, so that the first view's widget
    // does not pay it in one slice; then the web context and network session of each shared store
    // whose views have no widget yet, a step each. Once the module is loaded; once per process.
    static void setUpEngineInSlices();

    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) override;
    void loadRequest(const URLRequest&) override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    bool isLoading() const override;
    std::optional<URL> url() const override;
    void terminateWebContentProcess() override;

    void evaluateJavaScript(const std::string& script, ScriptCompletion = nullptr) override;
    void addUserScript(const UserScript&) override;
    void addScriptMessageHandler(const std::string& name, ScriptMessageHandler) override;
    void removeScriptMessageHandler(const std::string& name) override;
    // WebKit's own.
    std::string userAgent() const override;
    bool drawsPixels() const override { return true; }
    bool loadsDataAddresses() const override { return true; }
    void takeSnapshot(SnapshotCompletion) override;

    // Null until the widget is made: with the view once WebKitGTK's module is loaded, else at its first
    // page or script.
    WebKitWebView* widget() const { return m_webView; }

    void didMoveToWindow() override;
    // Once its widget is shown in its window: the window host hands it the real pointer and keys.
    bool takesNativeInput() const override;

    // Signal handlers of the widget; not for callers.
    struct Signals;

private:
    void callValidatedScriptFunction(const std::string& functionPath, const std::string& argumentsJson,
                                     ScriptCompletion) override;
    void panPage(const Point&, const Point& offset) override;
    void pageDidEndPan() override;
    void drawsBackgroundDidChange() override;
    // Moves, sizes and shows the widget to match this view in its window. Run as every frame of the
    // widget's window begins (the app's window draws one whenever its views change) rather than on a
    // tick of its own, which would keep the window drawing: a still screen wakes no one.
    void updatePlacement();
    // Shows and sizes a hidden widget whose view has come into a window before the frame that draws it,
    // so that its page paints meanwhile.
    void placeAheadOfFrame();
    // Takes the view's opacity and background to the engine's page background, as its place is updated.
    void updateBackground();
    // Marks the widget while the document a load brings has not painted (WidgetPicture.h).
    void setAwaitsFirstPaint(bool awaits);
    void stopFollowingFrames();
    // Makes the widget (and loads WebKitGTK) when there is none yet; false when WebKitGTK cannot be had.
    bool ensureWidget();
    // Whether a widget of the view's shared store is alive: a new one then shares its context and process.
    bool storeHasLiveView() const;
    // Puts the widget in the window host's layer once the view is in a window, and realizes it there.
    void placeInWindowLayer();
    void failLoadWithoutEngine(const std::optional<URL>&);
    // Hands the engine a load now, or, for a page of a shared store's web process still launching,
    // once the page before it has committed or ended (LaunchingProcessLoadQueue.h says why).
    void startLoad(std::function<void()>);
    // The shared store's queue; none for a view of its own store, whose process serves it alone.
    LaunchingProcessLoadQueue* launchQueue() const;
    // Arms the cut-off of the load just asked for, replacing any earlier one.
    void expectCommitWithin(std::chrono::milliseconds, const std::optional<URL>&);
    void endLoadThatNeverCommitted(const std::optional<URL>&);
    static void failScriptWithoutEngine(ScriptCompletion);
    // A web context with every registered URI scheme; a shared store's keeps its web process's memory
    // down (WebKitGtkWebView.cpp says how).
    static WebKitWebContext* makeWebContext(bool forSharedStore);
    // Queues the making of a shared store's context and session among the idle steps of
    // setUpEngineInSlices, so that its first widget finds them made.
    static void setUpStoreInSlices(const std::shared_ptr<WebsiteDataStore>&);
    // Runs the steps of that set-up queued so far, one an idle turn, once the engine's has started.
    static void runSetUpStepsWhenIdle();
    static void runNextSetUpStep();
    // The widget, in the web context, session and (as far as WebKit allows) web process of the
    // configuration's data store.
    WebKitWebView* makeWidget(WebKitSettings*);
    void registerMessageHandler(const std::string& name);
    // Whether a page of the view's web process (every page of a shared store) waits on a script dialog:
    // the process runs none of its pages' scripts meanwhile, and their silence is the person's time.
    bool processWaitsOnDialog() const;
    // Pauses or resumes the watchdog of every page of the view's web process as its dialogs come and go.
    void followDialogsOfProcess();
    // Zooms a page wider than the view out to the view's width, when the configuration asks.
    void fitPageToWidth();

    // What the widget is made with, the user scripts added since included.
    WebViewConfiguration m_configuration;
    // Kept while the view lives, as its widget runs in the store's session.
    const std::shared_ptr<WebsiteDataStore> m_websiteDataStore;
    WebKitWebView* m_webView{nullptr};
    WebKitUserContentManager* m_contentManager{nullptr};
    std::map<std::string, ScriptMessageHandler> m_messageHandlers;
    std::map<std::string, unsigned long> m_messageSignals;
    GdkFrameClock* m_frameClock{nullptr};
    unsigned long m_beforePaintSignal{0};
    bool m_loadFailed{false};
    // The cut-off of a load asked for here that has not committed yet. Once it stopped such a load, the
    // engine's word of the stop (a cancelled load, if it comes) is not the delegate's: it heard the load
    // timed out. Until that word or the next load.
    Cancellable m_commitCutOff;
    bool m_uncommittedLoadStopped{false};
    bool m_transparentBackground{false};
    bool m_panning{false};
    // Script dialogs of this page waiting on the person: its web process waits with them, which is no
    // fault of its pages.
    int m_openDialogs{0};
    // How many ends of the page's process the delegate was told of.
    unsigned m_processEndsReported{0};
    // The page's process ended and no page has committed since: the widget shows nothing, so the
    // window's snapshot never waits for it to draw.
    bool m_pageEnded{false};
    bool m_scalesPageToFit{false};
    Size m_contentSize;
    PageResponsivenessWatchdog m_responsiveness;
    Cancellable m_placementAheadOfFrame;
};

} // namespace platform
