#include "platform/web/WebKitGtkWebView.h"

#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/WidgetPicture.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/EngineModules.h"
#include "platform/web/LaunchingProcessLoadQueue.h"
#include "platform/web/WebKitPageScripts.h"
#include "platform/web/WebKitPageSnapshot.h"
#include "platform/web/WebKitStoreState.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace platform {

namespace {

const WebKitEngineFunctions& engine()
{
    return webKitEngine();
}

GtkWidget* s_hostLayer = nullptr;

// A layer set by hand (tests) wins; otherwise the app's window, when it has one.
GtkWidget* hostLayer()
{
    if (s_hostLayer)
        return s_hostLayer;
    return WindowHost::current() ? WindowHost::current()->overlayLayer() : nullptr;
}

// Where web views wait while no window host is set: a window that is never shown. A WebKitWebView
// with no parent at all never loads, so hidden pages need a place too.
GtkWidget* parkingLayer()
{
    static GtkWidget* layer = [] {
        GtkWidget* window = gtk_window_new();
        GtkWidget* fixed = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), fixed);
        return fixed;
    }();
    return layer;
}

// Reports the document's scroll size whenever it changes, for webViewDidChangeContentSize.
constexpr const char* contentSizeHandler = "tpcContentSize";
constexpr const char* firstPaintHandler = "tpcFirstPaint";
constexpr const char* contentSizeScript = R"(
(function () {
    let lastWidth = -1, lastHeight = -1;
    const report = () => {
        const root = document.documentElement;
        if (!root)
            return;
        const width = root.scrollWidth, height = root.scrollHeight;
        if (width === lastWidth && height === lastHeight)
            return;
        lastWidth = width;
        lastHeight = height;
        window.webkit.messageHandlers.tpcContentSize.postMessage({ width, height });
    };
    if (typeof ResizeObserver === 'function')
        new ResizeObserver(report).observe(document.documentElement);
    window.addEventListener('load', report);
    report();
})();
)";

// Says when the parsed document has painted: the second animation frame after it begins once the first,
// which paints it, has been drawn.
constexpr const char* firstPaintScript = R"(
requestAnimationFrame(() => requestAnimationFrame(() =>
    window.webkit.messageHandlers.tpcFirstPaint.postMessage(0)));
)";

using WeakView = WeakPtr<WebKitGtkWebView>;

Error loadError(const GError* error, const char* failingURI)
{
    auto url = failingURI ? URL::parse(failingURI) : ErrorOr<URL>(Error("NSURLErrorDomain", -1000, "no URL"));
    const URL* failing = url.isError() ? nullptr : &url.value();
    auto code = URLErrorCode::Unknown;
    if (g_error_matches(error, engine().webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_CANCELLED))
        code = URLErrorCode::Cancelled;
    else if (g_error_matches(error, engine().webkit_network_error_quark(),
                             WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
             g_error_matches(error, engine().webkit_policy_error_quark(),
                             WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI))
        code = URLErrorCode::UnsupportedURL;
    else if (g_error_matches(error, engine().webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_TRANSPORT) ||
             g_error_matches(error, engine().webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_FAILED))
        code = URLErrorCode::CannotConnectToHost;
    else if (g_error_matches(error, engine().webkit_network_error_quark(),
                             WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST))
        code = URLErrorCode::ResourceUnavailable;
    return makeURLError(code, failing, code == URLErrorCode::Unknown && error ? error->message : "");
}

std::optional<URLRequest> requestFrom(WebKitURIRequest* request)
{
    auto url = URL::parse(engine().webkit_uri_request_get_uri(request));
    if (url.isError())
        return std::nullopt;
    URLRequest result(url.releaseValue());
    if (auto* method = engine().webkit_uri_request_get_http_method(request))
        result.setHTTPMethod(method);
    if (SoupMessageHeaders* headers = engine().webkit_uri_request_get_http_headers(request)) {
        SoupMessageHeadersIter iterator;
        engine().soup_message_headers_iter_init(&iterator, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (engine().soup_message_headers_iter_next(&iterator, &name, &value))
            result.addValueForHTTPHeaderField(value, name);
    }
    return result;
}

void serveCustomScheme(WebKitURISchemeRequest* request, gpointer handlerPointer)
{
    auto* handler = static_cast<const URISchemeHandler*>(handlerPointer);
    auto url = URL::parse(engine().webkit_uri_scheme_request_get_uri(request));
    auto answer = url.isError() ? ErrorOr<URISchemeResponse>(url.error()) : (*handler)(url.value());
    if (answer.isError()) {
        GError* error = g_error_new_literal(engine().webkit_network_error_quark(),
                                            WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST,
                                            answer.error().localizedDescription().c_str());
        engine().webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* bytes = g_bytes_new(answer->data.data(), answer->data.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    engine().webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(answer->data.size()),
                                              answer->mimeType.c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

WebKitUserScript* makeUserScript(const UserScript& script)
{
    return engine().webkit_user_script_new(script.source.string().c_str(),
                                           script.frames == UserScript::Frames::AllFrames
                                               ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                               : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           script.injectionTime == UserScript::InjectionTime::AtDocumentStart
                                               ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                               : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
                                           nullptr, nullptr);
}

} // namespace

struct WebKitGtkWebView::Signals {
    static WebKitGtkWebView& view(gpointer pointer) { return *static_cast<WebKitGtkWebView*>(pointer); }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return FALSE;
        auto* navigation = engine().webkit_navigation_policy_decision_get_navigation_action(
            reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
        auto request = requestFrom(engine().webkit_navigation_action_get_request(navigation));
        if (!request) {
            engine().webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        NavigationAction action{
            *request,
            static_cast<NavigationType>(
                std::clamp<int>(engine().webkit_navigation_action_get_navigation_type(navigation), 0, 5)),
            static_cast<bool>(engine().webkit_navigation_action_is_user_gesture(navigation)), true,
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION};
        // FIXME: WebKitGTK does not say which frame a navigation is for; every one reads as the main frame's.
        auto& webView = view(self);
        auto weak = makeWeakPtr(webView);
        bool allowed = webView.askShouldStartLoad(action);
        if (action.targetsNewWindow) {
            // No second view is ever made: an allowed new window loads here.
            engine().webkit_policy_decision_ignore(decision);
            if (allowed && weak)
                engine().webkit_web_view_load_request(
                    webView.m_webView, engine().webkit_navigation_action_get_request(navigation));
            return TRUE;
        }
        if (allowed) {
            engine().webkit_policy_decision_use(decision);
        } else {
            // The refused one may be the load asked for, which then never commits.
            webView.m_commitCutOff.cancel();
            webView.setAwaitsFirstPaint(false);
            engine().webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
    {
        auto& webView = view(self);
        auto* delegate = webView.delegate();
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            webView.m_loadFailed = false;
            webView.setAwaitsFirstPaint(true);
            // The zoom belongs to the view, not the page: the next page starts at its own size. Set
            // here rather than at commit, so the new page is measured at it.
            if (webView.m_scalesPageToFit)
                engine().webkit_web_view_set_zoom_level(webView.m_webView, 1.0);
            if (delegate)
                delegate->webViewDidStartLoad(webView);
            break;
        case WEBKIT_LOAD_COMMITTED:
            webView.m_commitCutOff.cancel();
            // The next frame shows the new page of a view whose page had ended.
            if (std::exchange(webView.m_pageEnded, false) && webView.m_frameClock)
                gdk_frame_clock_request_phase(webView.m_frameClock, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
            if (auto* queue = webView.launchQueue())
                queue->pageCommitted(&webView);
            // A page that runs no scripts cannot loop; its heartbeats would only wake its process.
            if (webView.m_configuration.javaScriptEnabled)
                webView.m_responsiveness.start();
            if (delegate)
                delegate->webViewDidCommitLoad(webView);
            break;
        case WEBKIT_LOAD_FINISHED:
            // Without scripts no page says when it has painted; a finished one has.
            if (!webView.m_configuration.javaScriptEnabled)
                webView.setAwaitsFirstPaint(false);
            if (!webView.m_loadFailed && delegate)
                delegate->webViewDidFinishLoad(webView);
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
        }
    }

    // The load in progress ended. One cancelled for the page's next load (or by a stop, which says so
    // itself) leaves the page loading.
    static void loadEnded(WebKitGtkWebView& webView, bool cancelled)
    {
        webView.m_loadFailed = true;
        // The page left on show is the one there was; a next load marks itself again as it starts.
        webView.setAwaitsFirstPaint(false);
        webView.m_commitCutOff.cancel();
        if (auto* queue = webView.launchQueue(); queue && !cancelled)
            queue->pageLoadEnded(&webView);
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, char* failingURI, GError* error,
                               gpointer self)
    {
        auto& webView = view(self);
        bool cancelled =
            g_error_matches(error, engine().webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_CANCELLED);
        loadEnded(webView, cancelled);
        if (std::exchange(webView.m_uncommittedLoadStopped, false) && cancelled)
            return TRUE;
        // A navigation the delegate refused is not a failure: nothing started.
        if (g_error_matches(error, engine().webkit_policy_error_quark(),
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return TRUE;
        if (auto* delegate = webView.delegate())
            delegate->webViewDidFailLoadWithError(webView, loadError(error, failingURI));
        return TRUE;
    }

    static gboolean loadFailedWithTLSErrors(WebKitWebView*, char* failingURI, GTlsCertificate*,
                                            GTlsCertificateFlags, gpointer self)
    {
        auto& webView = view(self);
        loadEnded(webView, false);
        auto url = URL::parse(failingURI ? failingURI : "");
        if (auto* delegate = webView.delegate())
            delegate->webViewDidFailLoadWithError(webView,
                                                  makeURLError(URLErrorCode::ServerCertificateUntrusted,
                                                               url.isError() ? nullptr : &url.value()));
        return TRUE;
    }

    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
    {
        auto& webView = view(self);
        ++webView.m_processEndsReported;
        // What the ended page last drew, or nothing if it never drew, is no page: it shows no more.
        webView.m_pageEnded = true;
        if (webView.m_webView)
            gtk_widget_set_opacity(GTK_WIDGET(webView.m_webView), 0);
        webView.setAwaitsFirstPaint(false);
        webView.m_commitCutOff.cancel();
        if (auto* queue = webView.launchQueue())
            queue->processEnded(&webView);
        webView.m_responsiveness.stop();
        webView.m_openDialogs = 0;
        webView.followDialogsOfProcess();
        if (auto* delegate = webView.delegate())
            delegate->webViewProcessDidTerminate(webView);
    }

    static gboolean scriptDialog(WebKitWebView* widget, WebKitScriptDialog* dialog, gpointer self)
    {
        auto& webView = view(self);
        std::string title;
        if (auto* uri = engine().webkit_web_view_get_uri(widget); uri && !URL::parse(uri).isError())
            title = URL::parse(uri)->host();
        ScriptDialog text{title, engine().webkit_script_dialog_get_message(dialog), {}};
        // Answered during this signal, the dialog needs nothing more; answered later, it is kept and
        // closed then, which lets the page go on.
        struct Pending {
            WebKitScriptDialog* dialog{nullptr};
            WeakView view;
            bool inHandler{true};
        };
        auto pending = std::make_shared<Pending>(Pending{dialog, makeWeakPtr(webView)});
        auto finish = [pending] {
            if (pending->inHandler)
                return;
            engine().webkit_script_dialog_close(pending->dialog);
            engine().webkit_script_dialog_unref(pending->dialog);
            if (auto* owner = pending->view.get(); owner && owner->m_openDialogs > 0) {
                --owner->m_openDialogs;
                owner->followDialogsOfProcess();
            }
        };
        bool answered = false;
        switch (engine().webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            webView.runAlertPanel(text, [finish, &answered, pending] {
                if (pending->inHandler)
                    answered = true;
                finish();
            });
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webView.runConfirmPanel(text, [pending, finish, &answered](bool confirmed) {
                engine().webkit_script_dialog_confirm_set_confirmed(pending->dialog, confirmed);
                if (pending->inHandler)
                    answered = true;
                finish();
            });
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            text.defaultText = engine().webkit_script_dialog_prompt_get_default_text(dialog);
            webView.runTextInputPanel(text, [pending, finish, &answered](std::optional<std::string> answer) {
                if (answer)
                    engine().webkit_script_dialog_prompt_set_text(pending->dialog, answer->c_str());
                if (pending->inHandler)
                    answered = true;
                finish();
            });
            break;
        }
        pending->inHandler = false;
        if (!answered) {
            engine().webkit_script_dialog_ref(dialog);
            ++webView.m_openDialogs;
            webView.followDialogsOfProcess();
        }
        return TRUE;
    }

    static void firstPaintMessage(WebKitUserContentManager*, JSCValue*, gpointer self)
    {
        view(self).setAwaitsFirstPaint(false);
    }

    static void contentSizeMessage(WebKitUserContentManager*, JSCValue* value, gpointer self)
    {
        auto& webView = view(self);
        auto body = valueFromScript(value);
        auto* fields = body.asDictionary();
        if (!fields)
            return;
        Size size{fields->valueForKey("width").doubleValue(), fields->valueForKey("height").doubleValue()};
        if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0 ||
            size == webView.m_contentSize)
            return;
        webView.m_contentSize = size;
        webView.fitPageToWidth();
        if (auto* delegate = webView.delegate())
            delegate->webViewDidChangeContentSize(webView, size);
    }

    struct ObservedLoad {
        WeakView view;
        std::vector<URL> redirects;
        bool isDocument{false};
    };

    static void resourceLoadStarted(WebKitWebView* widget, WebKitWebResource* resource, WebKitURIRequest*,
                                    gpointer self)
    {
        auto* observed = new ObservedLoad{
            makeWeakPtr(view(self)), {}, engine().webkit_web_view_get_main_resource(widget) == resource};
        g_object_set_data_full(G_OBJECT(resource), "tpc-observed-load", observed,
                               [](gpointer data) { delete static_cast<ObservedLoad*>(data); });
        g_signal_connect(resource, "sent-request",
                         G_CALLBACK(+[](WebKitWebResource*, WebKitURIRequest*, WebKitURIResponse* redirected,
                                        gpointer data) {
                             if (!redirected)
                                 return;
                             if (auto url = URL::parse(engine().webkit_uri_response_get_uri(redirected));
                                 !url.isError())
                                 static_cast<ObservedLoad*>(data)->redirects.push_back(url.releaseValue());
                         }),
                         observed);
        auto finished = +[](WebKitWebResource* finishedResource, gpointer data) {
            auto* load = static_cast<ObservedLoad*>(data);
            auto url = URL::parse(engine().webkit_web_resource_get_uri(finishedResource));
            if (!load->view || url.isError())
                return;
            auto* response = engine().webkit_web_resource_get_response(finishedResource);
            ResourceLoad report{
                url.releaseValue(), load->isDocument ? "document" : "subresource", load->redirects,
                response ? static_cast<int>(engine().webkit_uri_response_get_status_code(response)) : 0};
            if (auto* delegate = load->view->delegate())
                delegate->webViewDidObserveResourceLoad(*load->view, report);
        };
        g_signal_connect(resource, "finished", G_CALLBACK(finished), observed);
        g_signal_connect(
            resource, "failed", G_CALLBACK(+[](WebKitWebResource* failed, GError*, gpointer data) {
                auto* load = static_cast<ObservedLoad*>(data);
                auto url = URL::parse(engine().webkit_web_resource_get_uri(failed));
                if (!load->view || url.isError())
                    return;
                if (auto* delegate = load->view->delegate())
                    delegate->webViewDidObserveResourceLoad(
                        *load->view, {url.releaseValue(), load->isDocument ? "document" : "subresource",
                                      load->redirects, 0});
            }),
            observed);
    }

    // The widget follows the frames of the window it is realized in, and only those: it is placed as
    // each begins, so GTK lays it out and draws it where it now belongs in that same frame.
    static void realized(GtkWidget* widget, gpointer self)
    {
        auto& webView = view(self);
        webView.stopFollowingFrames();
        GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
        if (!clock)
            return;
        webView.m_frameClock = GDK_FRAME_CLOCK(g_object_ref(clock));
        webView.m_beforePaintSignal = g_signal_connect_swapped(
            clock, "before-paint", G_CALLBACK(+[](gpointer data) { view(data).updatePlacement(); }), self);
        // Placed in a frame, never between two: a widget shown outside a frame has no size until the
        // next one, and a snapshot taken meanwhile would meet it so.
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
    }

    static void unrealized(GtkWidget*, gpointer self) { view(self).stopFollowingFrames(); }

    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer)
    {
        // New windows are handled by the navigation policy; no second view is ever made.
        return nullptr;
    }
};

void WebKitGtkWebView::setHostLayer(GtkWidget* fixed)
{
    s_hostLayer = fixed;
}

namespace {

// The set-up done ahead in idle turns of the main loop, a step a turn: WebKitGTK's own, then the web
// context and network session of each shared store waiting for them. Each is tens of milliseconds of
// the main thread or more on a busy machine, none of it the slice a first page's load must take anyway.
struct EngineSetUp {
    std::deque<void (*)()> engineSteps;
    // Stores whose views were made before their context, in the order they came.
    std::vector<std::weak_ptr<WebsiteDataStore>> stores;
    bool started{false};
    bool running{false};
};

EngineSetUp& engineSetUp()
{
    static EngineSetUp setUp;
    return setUp;
}

} // namespace

// The next step: the engine's, else the first waiting store's context, else its session. A store's
// step finds its work done when a view could not wait for it (its first load came first).
void WebKitGtkWebView::runNextSetUpStep()
{
    auto& setUp = engineSetUp();
    if (!setUp.engineSteps.empty()) {
        auto step = setUp.engineSteps.front();
        setUp.engineSteps.pop_front();
        step();
        return;
    }
    auto store = setUp.stores.front().lock();
    if (store && !store->engineState()) {
        store->setEngineState(std::make_unique<WebKitStoreState>(makeWebContext(true)));
        return;
    }
    if (auto* state = engineStateOf(store))
        state->session();
    setUp.stores.erase(setUp.stores.begin());
}

void WebKitGtkWebView::runSetUpStepsWhenIdle()
{
    auto& pending = engineSetUp();
    if (!pending.started || std::exchange(pending.running, true))
        return;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer) -> gboolean {
            auto& setUp = engineSetUp();
            if (!setUp.engineSteps.empty() || !setUp.stores.empty())
                runNextSetUpStep();
            setUp.running = !setUp.engineSteps.empty() || !setUp.stores.empty();
            return setUp.running ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

void WebKitGtkWebView::setUpEngineInSlices()
{
    MAIN_THREAD_ONLY();
    auto& setUp = engineSetUp();
    if (setUp.started || loadWebKitEngine().isError())
        return;
    setUp.started = true;
    // Each about as long as the others: the classes of the settings, then the first settings object,
    // which sets the engine itself up, then the classes a widget is made of.
    setUp.engineSteps = {
        [] { g_type_class_unref(g_type_class_ref(engine().webkit_settings_get_type())); },
        [] { g_object_unref(engine().webkit_settings_new()); },
        [] {
            g_type_class_unref(g_type_class_ref(engine().webkit_web_context_get_type()));
            g_type_class_unref(g_type_class_ref(engine().webkit_network_session_get_type()));
            g_type_class_unref(g_type_class_ref(engine().webkit_web_view_get_type()));
        },
    };
    runSetUpStepsWhenIdle();
}

void WebKitGtkWebView::setUpStoreInSlices(const std::shared_ptr<WebsiteDataStore>& store)
{
    auto& stores = engineSetUp().stores;
    std::erase_if(stores, [](const auto& waiting) { return waiting.expired(); });
    if (std::ranges::any_of(stores, [&](const auto& waiting) { return waiting.lock() == store; }))
        return;
    stores.push_back(store);
    runSetUpStepsWhenIdle();
}

WebKitGtkWebView::WebKitGtkWebView(const WebViewConfiguration& configuration)
    : m_configuration(configuration), m_websiteDataStore(configuration.websiteDataStore),
      m_scalesPageToFit(configuration.scalesPageToFit),
      m_responsiveness(
          [this](std::function<void(bool)> answered) {
              // "0" always runs in a live document. A result that could not come back means no document
              // ran it; an exception is the document's own answer (one whose scripts are blocked, as a
              // page served with a sandbox policy is, answers so), and the page lives.
              evaluateJavaScript("0", [answered = std::move(answered)](ErrorOr<Value> result) {
                  answered(!result.isError() || result.error().code() != scriptResultUnsupportedCode);
              });
          },
          [this] {
              auto* uri = m_webView ? engine().webkit_web_view_get_uri(m_webView) : nullptr;
              g_warning("WebKitGtkWebView: the page has not run a script for %lld seconds; ending it (%s)",
                        static_cast<long long>(PageResponsivenessWatchdog::unresponsiveLimit.count() / 1000),
                        uri ? uri : "no page");
              terminateWebContentProcess();
          })
{
    // Once the engine is there (it loads after the app's first frame) and a page of the view's store is
    // alive, the widget is made at once, so its page is set up in that page's web process while the
    // view's owner fetches what it will show. A store's first widget (its context, session and web
    // process: some 100 ms of the main thread) waits for the first load instead, so a screen whose ads
    // never come (offline, no fill) does not pay for it as it opens.
    if (isWebKitEngineLoaded() && storeHasLiveView())
        ensureWidget();
    // Its context and session (no process: that waits for the first load) cost a few milliseconds
    // each, made ahead in idle turns.
    else if (m_websiteDataStore && !m_websiteDataStore->engineState())
        setUpStoreInSlices(m_websiteDataStore);
}

bool WebKitGtkWebView::storeHasLiveView() const
{
    auto* store = engineStateOf(m_websiteDataStore);
    return store && store->liveView();
}

bool WebKitGtkWebView::ensureWidget()
{
    if (m_webView)
        return true;
    if (loadWebKitEngine().isError())
        return false;

    WebKitSettings* settings = engine().webkit_settings_new();
    engine().webkit_settings_set_enable_javascript(settings, m_configuration.javaScriptEnabled);
    engine().webkit_settings_set_media_playback_requires_user_gesture(
        settings, m_configuration.mediaPlaybackRequiresUserAction);
    engine().webkit_settings_set_media_playback_allows_inline(settings,
                                                              m_configuration.allowsInlineMediaPlayback);
    // Creatives never read local files.
    engine().webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    engine().webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    engine().webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (!m_configuration.gpuCompositing)
        engine().webkit_settings_set_hardware_acceleration_policy(settings,
                                                                  WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    m_contentManager = engine().webkit_user_content_manager_new();
    for (auto& script : m_configuration.userScripts) {
        WebKitUserScript* userScript = makeUserScript(script);
        engine().webkit_user_content_manager_add_script(m_contentManager, userScript);
        engine().webkit_user_script_unref(userScript);
    }
    // The view's own scripts, each run as the document ends, with the handler that hears it.
    auto addOwnScript = [this](const char* source, const char* handler, GCallback heard) {
        WebKitUserScript* userScript = makeUserScript(
            {source, UserScript::InjectionTime::AtDocumentEnd, UserScript::Frames::MainFrameOnly});
        engine().webkit_user_content_manager_add_script(m_contentManager, userScript);
        engine().webkit_user_script_unref(userScript);
        engine().webkit_user_content_manager_register_script_message_handler(m_contentManager, handler,
                                                                             nullptr);
        g_signal_connect(m_contentManager, ("script-message-received::" + std::string(handler)).c_str(),
                         heard, this);
    };
    addOwnScript(contentSizeScript, contentSizeHandler, G_CALLBACK(Signals::contentSizeMessage));
    addOwnScript(firstPaintScript, firstPaintHandler, G_CALLBACK(Signals::firstPaintMessage));

    m_webView = makeWidget(settings);
    g_object_unref(settings);
    drawsBackgroundDidChange();

    g_signal_connect(m_webView, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(m_webView, "load-changed", G_CALLBACK(Signals::loadChanged), this);
    g_signal_connect(m_webView, "load-failed", G_CALLBACK(Signals::loadFailed), this);
    g_signal_connect(m_webView, "load-failed-with-tls-errors", G_CALLBACK(Signals::loadFailedWithTLSErrors),
                     this);
    g_signal_connect(m_webView, "web-process-terminated", G_CALLBACK(Signals::processTerminated), this);
    g_signal_connect(m_webView, "script-dialog", G_CALLBACK(Signals::scriptDialog), this);
    g_signal_connect(m_webView, "resource-load-started", G_CALLBACK(Signals::resourceLoadStarted), this);
    g_signal_connect(m_webView, "create", G_CALLBACK(Signals::create), this);

    for (auto& [name, handler] : m_messageHandlers)
        registerMessageHandler(name);

    g_signal_connect(m_webView, "realize", G_CALLBACK(Signals::realized), this);
    g_signal_connect(m_webView, "unrealize", G_CALLBACK(Signals::unrealized), this);
    GtkWidget* layer = hostLayer();
    gtk_fixed_put(GTK_FIXED(layer ? layer : parkingLayer()), GTK_WIDGET(m_webView), 0, 0);
    gtk_widget_set_visible(GTK_WIDGET(m_webView), FALSE);
    placeInWindowLayer();
    return true;
}

void WebKitGtkWebView::setAwaitsFirstPaint(bool awaits)
{
    if (m_webView)
        setWidgetAwaitsFirstPaint(GTK_WIDGET(m_webView), awaits);
}

void WebKitGtkWebView::drawsBackgroundDidChange()
{
    if (!m_webView)
        return;
    GdkRGBA background = drawsBackground() ? GdkRGBA{1, 1, 1, 1} : GdkRGBA{0, 0, 0, 0};
    engine().webkit_web_view_set_background_color(m_webView, &background);
}

void WebKitGtkWebView::fitPageToWidth()
{
    double width = bounds().size.width;
    if (!m_scalesPageToFit || width <= 0 || m_contentSize.width <= 0)
        return;
    // The content is measured in page pixels at the zoom in force, so a page that follows the view's
    // width always fits and keeps its zoom; a wider one is zoomed out until it fits. Each load starts
    // again at the page's own size.
    double zoom = std::clamp(width / m_contentSize.width, WebViewConfiguration::kMinimumFitScale, 1.0);
    if (std::abs(zoom - engine().webkit_web_view_get_zoom_level(m_webView)) < 0.01)
        return;
    engine().webkit_web_view_set_zoom_level(m_webView, zoom);
}

void WebKitGtkWebView::didMoveToWindow()
{
    WebView::didMoveToWindow();
    if (!m_webView)
        return;
    placeInWindowLayer();
    m_placementAheadOfFrame.cancel();
    // A page still loading has nothing of its own to paint yet: shown early, it would paint a blank page.
    if (window() && !isLoading() && !gtk_widget_get_visible(GTK_WIDGET(m_webView)))
        m_placementAheadOfFrame =
            RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [self = makeWeakPtr(*this)] {
                if (self)
                    self->placeAheadOfFrame();
            });
}

// A page's web process paints it only once it hears that its widget is shown and how large it is, and
// the first frame that shows a page painted on the CPU waits for those pixels. Shown and sized only in
// that frame (as each frame begins), the page starts painting after the app's own work for the frame;
// shown now, at the turn of the loop after the view came into its window (the tap that presents it),
// the page paints while the app lays out and draws the rest of that frame. A page loaded out of any
// window (a ready interstitial) is not shown before then: hidden, it neither paints nor runs its
// animation frames.
void WebKitGtkWebView::placeAheadOfFrame()
{
    auto* widget = GTK_WIDGET(m_webView);
    if (gtk_widget_get_visible(widget))
        return;
    updatePlacement();
    if (!gtk_widget_get_mapped(widget))
        return;
    // GTK would size the shown widget only as that frame lays out, and the page hears its size from the
    // widget's allocation: it is given its size now, which that layout keeps.
    GtkRequisition size{};
    gtk_widget_get_preferred_size(widget, &size, nullptr);
    double x = 0;
    double y = 0;
    gtk_fixed_get_child_position(GTK_FIXED(gtk_widget_get_parent(widget)), widget, &x, &y);
    GtkAllocation allocation{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), size.width,
                             size.height};
    gtk_widget_size_allocate(widget, &allocation, -1);
}

void WebKitGtkWebView::placeInWindowLayer()
{
    // A widget made before the app's window host existed waits in the parking window, which is never
    // shown: it moves to the host once its view is in a window there is to show.
    auto* widget = GTK_WIDGET(m_webView);
    GtkWidget* layer = hostLayer();
    if (window() && layer && gtk_widget_get_parent(widget) == parkingLayer()) {
        g_object_ref(widget);
        gtk_fixed_remove(GTK_FIXED(parkingLayer()), widget);
        gtk_fixed_put(GTK_FIXED(layer), widget, 0, 0);
        g_object_unref(widget);
    }
    // Only a realized widget follows its window's frames, and a widget put in its layer
    // before the layer's window was realized stays unrealized while it is hidden.
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (window() && parent && gtk_widget_get_realized(parent) && !gtk_widget_get_realized(widget))
        gtk_widget_realize(widget);
}

WebKitGtkWebView::~WebKitGtkWebView()
{
    m_commitCutOff.cancel();
    m_placementAheadOfFrame.cancel();
    if (!m_webView)
        return;
    g_signal_handlers_disconnect_by_data(m_webView, this);
    g_signal_handlers_disconnect_by_data(m_contentManager, this);
    for (auto& [name, signal] : m_messageSignals)
        g_signal_handler_disconnect(m_contentManager, signal);
    stopFollowingFrames();
    for (auto& [name, handler] : m_messageHandlers)
        engine().webkit_user_content_manager_unregister_script_message_handler(m_contentManager, name.c_str(),
                                                                               nullptr);
    engine().webkit_web_view_stop_loading(m_webView);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(m_webView)); parent && GTK_IS_FIXED(parent))
        gtk_fixed_remove(GTK_FIXED(parent), GTK_WIDGET(m_webView));
    // The engine keeps a page process for as long as its context lives, and the views that share no
    // store share one context: such a view's process serves it alone, and ends with it.
    if (m_websiteDataStore) {
        auto* store = engineStateOf(m_websiteDataStore);
        store->loadQueue().pageLoadEnded(this);
        store->removeLiveView(m_webView);
        // A dialog of this page no longer holds the process.
        if (m_openDialogs > 0)
            followDialogsOfProcess();
    } else
        engine().webkit_web_view_terminate_web_process(m_webView);
    g_object_unref(m_webView);
    g_object_unref(m_contentManager);
}

namespace {

// A shared store's web process serves page after page, each shown once and closed (ads), and under the
// engine's default limit (it releases nothing below a third of 3 GB) what the closed pages leave (their
// script heap and code, cached resources) piles up for twenty pages or more, about 80 MiB over what the
// live pages need. Told to release from 140 MiB, it stays near what a banner and a preloaded
// interstitial take; below that it releases nothing. The engine looks at the footprint at its own pace,
// every 30 s: each look reads the process's whole memory map, some 30 ms of CPU, and at a pace of
// seconds that was the largest cost of a still screen.
constexpr unsigned sharedStoreMemoryLimitMiB = 200;
constexpr double sharedStoreConservativeThreshold = 0.6;
constexpr double sharedStoreStrictThreshold = 0.7;

} // namespace

WebKitWebContext* WebKitGtkWebView::makeWebContext(bool forSharedStore)
{
    WebKitWebContext* context = nullptr;
    if (forSharedStore) {
        WebKitMemoryPressureSettings* pressure = engine().webkit_memory_pressure_settings_new();
        engine().webkit_memory_pressure_settings_set_memory_limit(pressure, sharedStoreMemoryLimitMiB);
        // The engine refuses a conservative threshold that is not below the strict one in force.
        engine().webkit_memory_pressure_settings_set_strict_threshold(pressure, sharedStoreStrictThreshold);
        engine().webkit_memory_pressure_settings_set_conservative_threshold(pressure,
                                                                            sharedStoreConservativeThreshold);
        context = static_cast<WebKitWebContext*>(g_object_new(engine().webkit_web_context_get_type(),
                                                              "memory-pressure-settings", pressure, nullptr));
        engine().webkit_memory_pressure_settings_free(pressure);
    } else {
        context = engine().webkit_web_context_new();
    }
    // Each context serves only the schemes registered with it.
    forEachURISchemeHandler([context](const std::string& scheme, const URISchemeHandler& handler) {
        engine().webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveCustomScheme,
                                                        const_cast<URISchemeHandler*>(&handler), nullptr);
    });
    return context;
}

WebKitWebView* WebKitGtkWebView::makeWidget(WebKitSettings* settings)
{
    GType type = engine().webkit_web_view_get_type();
    if (!m_websiteDataStore) {
        // A store of the view's own, in the context of the views that share no store.
        static WebKitWebContext* ownStoresContext = makeWebContext(false);
        WebKitNetworkSession* session = engine().webkit_network_session_new_ephemeral();
        auto* widget = static_cast<WebKitWebView*>(g_object_ref_sink(
            g_object_new(type, "web-context", ownStoresContext, "network-session", session,
                         "user-content-manager", m_contentManager, "settings", settings, nullptr)));
        g_object_unref(session);
        return widget;
    }
    if (!m_websiteDataStore->engineState())
        m_websiteDataStore->setEngineState(std::make_unique<WebKitStoreState>(makeWebContext(true)));
    auto& store = *engineStateOf(m_websiteDataStore);
    // A view related to a live one runs in its web process, with its context and session.
    WebKitWebView* widget = nullptr;
    if (WebKitWebView* live = store.liveView())
        widget = static_cast<WebKitWebView*>(
            g_object_ref_sink(g_object_new(type, "related-view", live, "user-content-manager",
                                           m_contentManager, "settings", settings, nullptr)));
    else
        widget = static_cast<WebKitWebView*>(g_object_ref_sink(
            g_object_new(type, "web-context", store.context(), "network-session", store.session(),
                         "user-content-manager", m_contentManager, "settings", settings, nullptr)));
    store.addLiveView(widget, *this);
    return widget;
}

bool WebKitGtkWebView::processWaitsOnDialog() const
{
    auto* store = engineStateOf(m_websiteDataStore);
    if (!store)
        return m_openDialogs > 0;
    return std::ranges::any_of(store->liveViews(), [](const WebKitStoreState::LiveView& live) {
        return live.view->m_openDialogs > 0;
    });
}

void WebKitGtkWebView::followDialogsOfProcess()
{
    bool waits = processWaitsOnDialog();
    m_responsiveness.setPaused(waits);
    if (auto* store = engineStateOf(m_websiteDataStore)) {
        for (auto& live : store->liveViews())
            live.view->m_responsiveness.setPaused(waits);
    }
}

void WebKitGtkWebView::stopFollowingFrames()
{
    if (!m_frameClock)
        return;
    g_signal_handler_disconnect(m_frameClock, m_beforePaintSignal);
    g_object_unref(m_frameClock);
    m_frameClock = nullptr;
    m_beforePaintSignal = 0;
}

void WebKitGtkWebView::updatePlacement()
{
    auto* widget = GTK_WIDGET(m_webView);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent)
        return;
    View* window = this->window();
    if (window) {
        // The view tree is laid out as it is drawn, later in this frame; this view's place must be
        // known now.
        auto self = makeWeakPtr(*this);
        window->layoutIfNeeded();
        if (!self)
            return;
    }
    bool shown = window != nullptr && alpha() > 0 && !m_pageEnded;
    for (View* view = this; view && shown; view = view->superview())
        shown = !view->isHidden() && !view->isNativeContentHidden();
    // Where the view is drawn now: a page slides with the screen that brings or takes it.
    Rect frame = window ? convertRectToViewAsDrawn(bounds(), window) : Rect{};
    if (window) {
        frame.origin.x += window->frame().origin.x;
        frame.origin.y += window->frame().origin.y;
    }
    // A page hidden in its window keeps its place unseen, so the engine goes on drawing it, as a
    // hidden view's page does on the phone: a hidden ad is looked at for drawn pixels before it shows.
    bool placed = window && frame.size.width >= 1 && frame.size.height >= 1;
    if (gtk_widget_get_visible(widget) != placed)
        gtk_widget_set_visible(widget, placed);
    if (!placed)
        return;
    gtk_widget_set_opacity(widget, shown ? 1 : 0);
    // A page kept in place unseen takes no pointer: what the person sees there does.
    gtk_widget_set_can_target(widget, shown);
    updateBackground();
    gtk_widget_set_size_request(widget, static_cast<int>(std::lround(frame.size.width)),
                                static_cast<int>(std::lround(frame.size.height)));
    double x = 0;
    double y = 0;
    gtk_fixed_get_child_position(GTK_FIXED(parent), widget, &x, &y);
    if (std::lround(x) != std::lround(frame.origin.x) || std::lround(y) != std::lround(frame.origin.y))
        gtk_fixed_move(GTK_FIXED(parent), widget, std::round(frame.origin.x), std::round(frame.origin.y));
}

// A view that is not opaque and whose background is clear lets what lies below it show through where
// the page draws nothing (a creative over its video); any other view keeps the engine's white page.
void WebKitGtkWebView::updateBackground()
{
    bool transparent = !isOpaque() && backgroundColor() && backgroundColor()->isClear();
    if (transparent == m_transparentBackground)
        return;
    m_transparentBackground = transparent;
    GdkRGBA color{1, 1, 1, transparent ? 0.0f : 1.0f};
    engine().webkit_web_view_set_background_color(m_webView, &color);
}

void WebKitGtkWebView::failLoadWithoutEngine(const std::optional<URL>& url)
{
    // As a failed load is told: later, never inside the call that asked for it.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [self = makeWeakPtr(*this), url] {
        if (auto* delegate = self ? self->delegate() : nullptr)
            delegate->webViewDidFailLoadWithError(
                *self,
                makeURLError(URLErrorCode::Unknown, url ? &*url : nullptr, "WebKitGTK cannot be loaded"));
    });
}

void WebKitGtkWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL)
{
    MAIN_THREAD_ONLY();
    if (!ensureWidget())
        return failLoadWithoutEngine(baseURL);
    startLoad([this, html, base = baseURL ? baseURL->absoluteString() : std::string()] {
        engine().webkit_web_view_load_html(m_webView, html.c_str(), base.empty() ? nullptr : base.c_str());
    });
    expectCommitWithin(htmlCommitLimit, baseURL);
}

// WebKitGTK loads a request with its URL and header fields; the method is always GET.
void WebKitGtkWebView::loadRequest(const URLRequest& request)
{
    MAIN_THREAD_ONLY();
    if (!ensureWidget())
        return failLoadWithoutEngine(request.url());
    startLoad([this, request] {
        WebKitURIRequest* uriRequest =
            engine().webkit_uri_request_new(request.url().absoluteString().c_str());
        if (SoupMessageHeaders* headers = engine().webkit_uri_request_get_http_headers(uriRequest)) {
            for (auto& [name, value] : request.allHTTPHeaderFields())
                engine().soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        engine().webkit_web_view_load_request(m_webView, uriRequest);
        g_object_unref(uriRequest);
    });
    expectCommitWithin(std::chrono::milliseconds(std::llround(request.timeoutInterval() * 1000)),
                       request.url());
}

void WebKitGtkWebView::startLoad(std::function<void()> start)
{
    // From now the page on show is no longer the one asked for, even while the load waits its turn.
    setAwaitsFirstPaint(true);
    if (auto* queue = launchQueue())
        queue->load(this, std::move(start));
    else
        start();
}

LaunchingProcessLoadQueue* WebKitGtkWebView::launchQueue() const
{
    auto* store = engineStateOf(m_websiteDataStore);
    return store ? &store->loadQueue() : nullptr;
}

void WebKitGtkWebView::expectCommitWithin(std::chrono::milliseconds limit, const std::optional<URL>& url)
{
    m_uncommittedLoadStopped = false;
    m_commitCutOff.cancel();
    m_commitCutOff = RunLoop::main().performAfterDelay(limit, [self = makeWeakPtr(*this), url] {
        if (self)
            self->endLoadThatNeverCommitted(url);
    });
}

void WebKitGtkWebView::endLoadThatNeverCommitted(const std::optional<URL>& url)
{
    g_warning("WebKitGtkWebView: the page did not commit in time; ending its load (%s)",
              url ? url->absoluteString().c_str() : "no URL");
    m_loadFailed = true;
    m_uncommittedLoadStopped = true;
    if (auto* queue = launchQueue())
        queue->pageLoadEnded(this);
    engine().webkit_web_view_stop_loading(m_webView);
    if (auto* delegate = this->delegate())
        delegate->webViewDidFailLoadWithError(*this,
                                              makeURLError(URLErrorCode::TimedOut, url ? &*url : nullptr));
}

void WebKitGtkWebView::stopLoading()
{
    m_commitCutOff.cancel();
    if (auto* queue = launchQueue())
        queue->pageLoadEnded(this);
    if (m_webView)
        engine().webkit_web_view_stop_loading(m_webView);
}

void WebKitGtkWebView::reload()
{
    if (m_webView)
        engine().webkit_web_view_reload(m_webView);
}

void WebKitGtkWebView::goBack()
{
    if (m_webView)
        engine().webkit_web_view_go_back(m_webView);
}

void WebKitGtkWebView::goForward()
{
    if (m_webView)
        engine().webkit_web_view_go_forward(m_webView);
}

bool WebKitGtkWebView::canGoBack() const
{
    return m_webView && engine().webkit_web_view_can_go_back(m_webView);
}

bool WebKitGtkWebView::canGoForward() const
{
    return m_webView && engine().webkit_web_view_can_go_forward(m_webView);
}

bool WebKitGtkWebView::isLoading() const
{
    if (!m_webView)
        return false;
    auto* queue = launchQueue();
    return engine().webkit_web_view_is_loading(m_webView) || (queue && queue->isHolding(this));
}

std::optional<URL> WebKitGtkWebView::url() const
{
    const char* uri = m_webView ? engine().webkit_web_view_get_uri(m_webView) : nullptr;
    if (!uri)
        return std::nullopt;
    auto url = URL::parse(uri);
    if (url.isError())
        return std::nullopt;
    return url.releaseValue();
}

void WebKitGtkWebView::terminateWebContentProcess()
{
    MAIN_THREAD_ONLY();
    // On the next turn: WebKit reports the end through "web-process-terminated" at once, as it does a
    // crash, and the caller may be in the middle of one of the page's requests. A page it runs in no
    // process (none yet, or a document committed without one) it ends silently, and the delegate must
    // hear of the end all the same: its load would never end otherwise.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [self = makeWeakPtr(*this)] {
        if (!self)
            return;
        auto endsReported = self->m_processEndsReported;
        if (self->m_webView)
            engine().webkit_web_view_terminate_web_process(self->m_webView);
        if (self && self->m_processEndsReported == endsReported)
            Signals::processTerminated(self->m_webView, WEBKIT_WEB_PROCESS_TERMINATED_BY_API, self.get());
    });
}

void WebKitGtkWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    if (!ensureWidget())
        return failScriptWithoutEngine(std::move(completion));
    auto [callback, pending] = scriptCallback(std::move(completion), false);
    engine().webkit_web_view_evaluate_javascript(m_webView, script.data(), static_cast<gssize>(script.size()),
                                                 nullptr, nullptr, nullptr, callback, pending);
}

void WebKitGtkWebView::takeSnapshot(SnapshotCompletion completion)
{
    MAIN_THREAD_ONLY();
    // No page has been shown, so there is nothing to picture.
    if (!m_webView) {
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                          [completion = std::move(completion)] { completion(nullptr); });
        return;
    }
    takePageSnapshot(m_webView, bounds().width(), std::move(completion));
}

void WebKitGtkWebView::callValidatedScriptFunction(const std::string& functionPath,
                                                   const std::string& argumentsJson,
                                                   ScriptCompletion completion)
{
    MAIN_THREAD_ONLY();
    if (!ensureWidget())
        return failScriptWithoutEngine(std::move(completion));
    // Only the checked function path becomes script text; the arguments travel as a string variable.
    auto dot = functionPath.rfind('.');
    std::string receiver = dot == std::string::npos ? "globalThis" : functionPath.substr(0, dot);
    std::string body = "return " + functionPath + ".apply(" + receiver + ", JSON.parse(tpcArguments));";
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "tpcArguments", g_variant_new_string(argumentsJson.c_str()));
    auto [callback, pending] = scriptCallback(std::move(completion), true);
    callAsyncFunction(m_webView, body, arguments, callback, pending);
}

bool WebKitGtkWebView::takesNativeInput() const
{
    auto* widget = GTK_WIDGET(m_webView);
    return widget && gtk_widget_get_mapped(widget) && gtk_widget_get_can_target(widget);
}

namespace {

// Scrolls the innermost element under the point that can scroll (else the document) by the finger's
// move. The first move of a pan also takes the click the engine would make of the press and the
// release that ends it (on the phone a pan is no tap); the next pan's start or its end lets go of it.
constexpr std::string_view panScript = R"(
    if (start) {
        if (window.tpcPanClickTaker)
            window.removeEventListener('click', window.tpcPanClickTaker, true);
        window.tpcPanClickTaker = event => { event.preventDefault(); event.stopImmediatePropagation(); };
        window.addEventListener('click', window.tpcPanClickTaker, { capture: true, once: true });
    }
    const scrolls = element => {
        const style = getComputedStyle(element);
        return (/(auto|scroll)/.test(style.overflowY) && element.scrollHeight > element.clientHeight) ||
               (/(auto|scroll)/.test(style.overflowX) && element.scrollWidth > element.clientWidth);
    };
    let element = document.elementFromPoint(x, y);
    while (element && element !== document.documentElement && element !== document.body && !scrolls(element))
        element = element.parentElement;
    if (!element || element === document.body || element === document.documentElement)
        element = document.scrollingElement || document.documentElement;
    element.scrollBy(-dx, -dy);
)";

// Lets go of the click taker a moment after the pan's end, once the engine has made its click of the
// release (which the taker takes) or not.
constexpr std::string_view panEndScript = R"(
    const taker = window.tpcPanClickTaker;
    setTimeout(() => {
        if (taker && window.tpcPanClickTaker === taker) {
            window.removeEventListener('click', taker, true);
            window.tpcPanClickTaker = null;
        }
    }, 300);
)";

} // namespace

void WebKitGtkWebView::panPage(const Point& point, const Point& offset)
{
    MAIN_THREAD_ONLY();
    if (!m_webView)
        return;
    bool start = !std::exchange(m_panning, true);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(point.x));
    g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(point.y));
    g_variant_builder_add(&arguments, "{sv}", "dx", g_variant_new_double(offset.x));
    g_variant_builder_add(&arguments, "{sv}", "dy", g_variant_new_double(offset.y));
    // The engine hands the page numbers and strings, not booleans.
    g_variant_builder_add(&arguments, "{sv}", "start", g_variant_new_double(start ? 1 : 0));
    callAsyncFunction(m_webView, panScript, arguments, nullptr, nullptr);
}

void WebKitGtkWebView::pageDidEndPan()
{
    MAIN_THREAD_ONLY();
    if (!m_webView || !std::exchange(m_panning, false))
        return;
    engine().webkit_web_view_call_async_javascript_function(m_webView, panEndScript.data(),
                                                            static_cast<gssize>(panEndScript.size()), nullptr,
                                                            nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebKitGtkWebView::addUserScript(const UserScript& script)
{
    MAIN_THREAD_ONLY();
    // Kept for the widget when there is none yet; it takes them all when it is made.
    if (!m_webView)
        return m_configuration.userScripts.push_back(script);
    WebKitUserScript* userScript = makeUserScript(script);
    engine().webkit_user_content_manager_add_script(m_contentManager, userScript);
    engine().webkit_user_script_unref(userScript);
}

void WebKitGtkWebView::addScriptMessageHandler(const std::string& name, ScriptMessageHandler handler)
{
    MAIN_THREAD_ONLY();
    bool known = m_messageHandlers.contains(name);
    m_messageHandlers.insert_or_assign(name, std::move(handler));
    if (!known && m_webView)
        registerMessageHandler(name);
}

void WebKitGtkWebView::registerMessageHandler(const std::string& name)
{
    engine().webkit_user_content_manager_register_script_message_handler(m_contentManager, name.c_str(),
                                                                         nullptr);
    struct Binding {
        WebKitGtkWebView* view;
        std::string name;
    };
    auto* binding = new Binding{this, name};
    auto signal = "script-message-received::" + name;
    m_messageSignals[name] = g_signal_connect_data(
        m_contentManager, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer data) {
            auto* bound = static_cast<Binding*>(data);
            auto found = bound->view->m_messageHandlers.find(bound->name);
            if (found == bound->view->m_messageHandlers.end())
                return;
            auto handler = found->second;
            handler({bound->name, valueFromScript(value)});
        }),
        binding, [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
}

void WebKitGtkWebView::removeScriptMessageHandler(const std::string& name)
{
    MAIN_THREAD_ONLY();
    if (!m_messageHandlers.erase(name) || !m_webView)
        return;
    engine().webkit_user_content_manager_unregister_script_message_handler(m_contentManager, name.c_str(),
                                                                           nullptr);
    if (auto found = m_messageSignals.find(name); found != m_messageSignals.end()) {
        g_signal_handler_disconnect(m_contentManager, found->second);
        m_messageSignals.erase(found);
    }
}

std::string WebKitGtkWebView::userAgent() const
{
    if (m_webView)
        return engine().webkit_settings_get_user_agent(engine().webkit_web_view_get_settings(m_webView));
    // The engine's default, which a widget made later would send.
    if (loadWebKitEngine().isError())
        return WebView::userAgent();
    WebKitSettings* settings = engine().webkit_settings_new();
    std::string agent = engine().webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return agent;
}

void WebKitGtkWebView::failScriptWithoutEngine(ScriptCompletion completion)
{
    if (!completion)
        return;
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [completion = std::move(completion)] {
        completion(Error("WKErrorDomain", 1, "WebKitGTK cannot be loaded"));
    });
}

} // namespace platform
