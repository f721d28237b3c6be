// The full engine under the display ./test provides: a real WebKitWebView in a GTK window, loading pages
// from the loopback ad server. Every case shares this one process, since each web process takes a second
// or two to start.

#include "platform/web/WebKitGtkWebView.h"

#include "platform/media/TestVideoClip.h"
#include "platform/media/VideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawnWindowPictures.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/PlayerLayerView.h"
#include "platform/ui/RealScreen.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WidgetPicture.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/EngineModules.h"
#include "platform/web/ProcessTree.h"
#include "platform/web/WebViewContractTests.h"

#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit/webkit.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A WebKitGTK view at the top of a window on the shared display, its widget in a GTK window of its own.
class WebKitHarness {
public:
    static constexpr std::chrono::milliseconds patience{20'000};

    WebKitHarness()
    {
        initialiseOnce();
        m_gtkWindow = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), 320, 480);
        GtkWidget* layer = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(m_gtkWindow), layer);
        gtk_window_present(GTK_WINDOW(m_gtkWindow));
        WebKitGtkWebView::setHostLayer(layer);
        m_window = std::make_unique<Window>(Rect{0, 0, 320, 480});
        auto view = std::make_unique<WebKitGtkWebView>();
        view->setFrame(Rect{0, 0, 320, 100});
        m_view = &m_window->addSubview(std::move(view));
    }
    ~WebKitHarness()
    {
        m_window.reset();
        WebKitGtkWebView::setHostLayer(nullptr);
        gtk_window_destroy(GTK_WINDOW(m_gtkWindow));
        drainMainLoop();
    }
    WebKitHarness(const WebKitHarness&) = delete;
    WebKitHarness& operator=(const WebKitHarness&) = delete;

    WebView& view() { return *m_view; }

private:
    static void initialiseOnce()
    {
        static const bool initialised = [] {
            if (!gtk_init_check()) {
                std::fprintf(stderr, "the display tests need DISPLAY\n");
                std::abort();
            }
            WebView::registerURISchemeHandler("tpc-local", [](const URL& url) -> ErrorOr<URISchemeResponse> {
                if (url.path() == "/helper.js")
                    return URISchemeResponse{"window.fromScheme = 'served locally';",
                                             "application/javascript"};
                return Error("test", 1, "missing");
            });
            return true;
        }();
        (void)initialised;
    }

    GtkWidget* m_gtkWindow{nullptr};
    std::unique_ptr<Window> m_window;
    WebKitGtkWebView* m_view{nullptr};
};

// What only the full engine does: custom schemes beside http, its content size, its web process, and
// drawing the page on screen.
class WebKitGtkWebViewDisplayTest : public WebViewContractTest<WebKitHarness> {
protected:
    void SetUp() override
    {
        WebViewContractTest::SetUp();
        // The page may not leave for a file.
        m_log.decide = [](const NavigationAction& action) { return action.request.url().scheme() != "file"; };
    }
    WebKitGtkWebView& webKitView() { return static_cast<WebKitGtkWebView&>(view()); }
    // The configuration of views that share a store new to the test.
    static WebViewConfiguration sharingANewStore()
    {
        WebViewConfiguration shared;
        shared.websiteDataStore = WebsiteDataStore::nonPersistent();
        return shared;
    }
};

TEST_F(WebKitGtkWebViewDisplayTest, ServesCustomSchemesRefusesFilesAndShowsThePage)
{
    serve(
        "/banner.html",
        R"(<!DOCTYPE html><html><head><title>Banner</title><script src="tpc-local://scripts/helper.js"></script></head>
        <body style="margin:0;background:#1a73e8;height:300px"><a id="link" href="/clicked">ad</a>
        <script>window.webkit.messageHandlers.test.postMessage({ title: document.title, local: window.fromScheme });</script></body></html>)");

    view().loadRequest(URLRequest(url("/banner.html")));
    ASSERT_TRUE(waitFor([&] { return m_messages.size() == 1 && m_log.events.size() == 3; }));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(m_messages[0], Value(Dictionary{{"title", "Banner"}, {"local", "served locally"}}));
    ASSERT_TRUE(spinUntil([&] { return m_log.contentSize.has_value(); }, 5s));
    EXPECT_GE(m_log.contentSize->height, 300);

    // A file: navigation is refused and starts nothing: the page's own attempt (which WebKit already
    // stops for an http page) and one through the view, which the delegate refuses.
    m_log.events.clear();
    m_log.navigations.clear();
    ASSERT_FALSE(evaluate("location.href = 'file:///etc/passwd'; 1").isError());
    view().loadRequest(URLRequest(URL::fileURL("/etc/passwd")));
    ASSERT_TRUE(spinUntil([&] { return !m_log.navigations.empty(); }, 5s));
    EXPECT_EQ(m_log.navigations.back().request.url().absoluteString(), "file:///etc/passwd");
    EXPECT_EQ(m_log.navigations.back().navigationType, NavigationType::Other);
    spinFor(100ms);
    EXPECT_TRUE(m_log.events.empty());
    EXPECT_EQ(view().url(), url("/banner.html"));

    // The web content is on screen: its snapshot is the page's blue, not blank.
    WebKitWebView* widget = webKitView().widget();
    ASSERT_TRUE(spinUntil(
        [&] {
            return gtk_widget_get_visible(GTK_WIDGET(widget)) &&
                   gtk_widget_get_width(GTK_WIDGET(widget)) == 320;
        },
        5s));
    // The engine's picture holds what the page drew, and it goes on drawing while the view is hidden.
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        view().setHidden(hidden);
        spinFor(50ms);
        std::optional<std::shared_ptr<const Image>> picture;
        view().takeSnapshot([&](std::shared_ptr<const Image> taken) { picture = std::move(taken); });
        ASSERT_TRUE(spinUntil([&] { return picture.has_value(); }, 10s));
        ASSERT_TRUE(*picture);
        EXPECT_DOUBLE_EQ((*picture)->size().width, 320);
        auto pixels = premultipliedRGBAPixels(**picture);
        int width = (*picture)->pixelWidth();
        int height = (*picture)->pixelHeight();
        auto* pixel = pixels.data() + (static_cast<std::size_t>(height - 10) * width + (width - 10)) * 4;
        EXPECT_NEAR(pixel[0], 0x1a, 12);
        EXPECT_NEAR(pixel[1], 0x73, 12);
        EXPECT_NEAR(pixel[2], 0xe8, 12);
    }
    view().setHidden(false);
}

// A view that scales pages to fit zooms a page wider than itself out to its width, and lets the next
// page, which follows the view's width, show at its own size.
TEST_F(WebKitGtkWebViewDisplayTest, APageWiderThanAFittingViewIsZoomedOutToItsWidth)
{
    serve(
        "/wide.html",
        R"(<!DOCTYPE html><html><body style="margin:0"><div style="width:960px;height:20px"></div></body></html>)");
    serve("/narrow.html", R"(<!DOCTYPE html><html><body style="margin:0"><p>Fits</p></body></html>)");
    Window window({0, 0, 320, 480});
    WebViewConfiguration configuration;
    configuration.scalesPageToFit = true;
    auto& fitting = window.addSubview(std::make_unique<WebKitGtkWebView>(configuration));
    fitting.setFrame({0, 0, 320, 240});
    auto zoom = [&] { return webkit_web_view_get_zoom_level(fitting.widget()); };
    auto nearly = [](double value, double expected) { return std::abs(value - expected) < 0.02; };

    fitting.loadRequest(URLRequest(url("/wide.html")));
    ASSERT_TRUE(waitFor([&] { return nearly(zoom(), 320.0 / 960.0); })) << zoom();
    fitting.loadRequest(URLRequest(url("/narrow.html")));
    ASSERT_TRUE(waitFor([&] { return fitting.url() == url("/narrow.html") && !fitting.isLoading(); }));
    // The page reported its size before it answers a script.
    bool answered = false;
    fitting.evaluateJavaScript("1", [&](auto) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_DOUBLE_EQ(zoom(), 1.0);

    view().loadRequest(URLRequest(url("/wide.html")));
    ASSERT_TRUE(waitFor([&] { return m_log.contentSize && m_log.contentSize->width >= 960; }));
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(webKitView().widget()), 1.0) << "only when asked";
}

// Views made with one data store share its cookies; a view with a store of its own sees none of them.
TEST_F(WebKitGtkWebViewDisplayTest, ViewsOfOneDataStoreShareItsCookiesAndNoOtherViewSeesThem)
{
    serve("/set.html",
          R"(<!DOCTYPE html><html><body><script>document.cookie = "seen=1; path=/";</script></body></html>)");
    serve("/check.html", "<!DOCTYPE html><html><body>check</body></html>");
    Window window({0, 0, 320, 480});
    auto shared = sharingANewStore();
    auto& setter = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    auto& sharer = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    auto& stranger = window.addSubview(std::make_unique<WebKitGtkWebView>());
    auto load = [&](WebView& page, const std::string& path) {
        page.loadRequest(URLRequest(url(path)));
        ASSERT_TRUE(waitFor([&] { return page.url() == url(path) && !page.isLoading(); })) << path;
    };
    auto cookieOfLastCheck = [&] {
        auto requests = m_server->requestsForPath("/check.html");
        std::string cookie;
        for (auto& [name, value] : requests.back().headers) {
            if (g_ascii_strcasecmp(name.c_str(), "Cookie") == 0)
                cookie = value;
        }
        return cookie;
    };

    load(setter, "/set.html");
    bool set = false;
    setter.evaluateJavaScript("document.cookie", [&](ErrorOr<Value> cookie) {
        set = !cookie.isError() && cookie->stringValue() == "seen=1";
    });
    ASSERT_TRUE(waitFor([&] { return set; }));
    load(sharer, "/check.html");
    EXPECT_EQ(cookieOfLastCheck(), "seen=1");
    load(stranger, "/check.html");
    EXPECT_EQ(cookieOfLastCheck(), "");
}

// A script call's arguments live as long as the call: an ad's many calls into its page (MRAID's state,
// its bridge's answers) leave the app's heap as it was.
TEST_F(WebKitGtkWebViewDisplayTest, AScriptCallsArgumentsAreFreedOnceItIsMade)
{
    serve("/measure.html", "<script>function measure(text) { return text.length; }</script>");
    view().loadRequest(URLRequest(url("/measure.html")));
    ASSERT_TRUE(waitFor([&] { return m_log.events.size() == 3; }));
    const std::string text(4 << 20, 'x');
    int answered = 0;
    auto call = [&] {
        view().callScriptFunction("measure", Array{Value(text)}, [&](ErrorOr<Value>) { ++answered; });
    };
    auto heapBytes = [] {
        struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    // The first call pays for what the engine makes once.
    call();
    ASSERT_TRUE(waitFor([&] { return answered == 1; }));
    size_t before = heapBytes();
    for (int calls = 0; calls < 8; ++calls)
        call();
    ASSERT_TRUE(waitFor([&] { return answered == 9; }));
    drainMainLoop();
    size_t after = heapBytes();
    EXPECT_LT(after > before ? after - before : 0, size_t{8} << 20) << "eight calls of 4 MiB each";
}

// A closed ad's view lets go of its widget and of its user content manager, message handlers and all,
// while a script answer is still on its way: nothing of its page stays behind in the web process the
// store's other views share.
TEST_F(WebKitGtkWebViewDisplayTest, AViewThatGoesFreesItsWidgetAndContentManager)
{
    serve("/ad.html", "<!DOCTYPE html><html><body><script>"
                      "window.webkit.messageHandlers.ad.postMessage('shown')</script></body></html>");
    Window window({0, 0, 320, 480});
    auto shared = sharingANewStore();
    auto& first = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    auto& second = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    std::vector<GObject*> engineObjects;
    int shown = 0;
    for (WebKitGtkWebView* page : {&first, &second}) {
        page->setFrame({0, 0, 320, 100});
        page->addScriptMessageHandler("ad", [&](const ScriptMessage&) { ++shown; });
        page->loadRequest(URLRequest(url("/ad.html")));
        engineObjects.push_back(G_OBJECT(page->widget()));
        engineObjects.push_back(G_OBJECT(webkit_web_view_get_user_content_manager(page->widget())));
    }
    ASSERT_TRUE(waitFor([&] { return shown == 2; }));
    int freed = 0;
    for (GObject* object : engineObjects)
        g_object_weak_ref(
            object, [](gpointer count, GObject*) { ++*static_cast<int*>(count); }, &freed);

    second.evaluateJavaScript("1");
    second.removeFromSuperview();
    ASSERT_TRUE(waitFor([&] { return freed == 2; })) << "the view made in the first one's web process";
    first.removeFromSuperview();
    EXPECT_TRUE(waitFor([&] { return freed == 4; }));
}

// While a store's web process is launching, a page's load waits for the page before it, and starts
// once that one commits or, as a load that cannot connect does, ends without a commit.
TEST_F(WebKitGtkWebViewDisplayTest, APageWaitingOnTheFirstPageOfALaunchingProcessLoadsOnceThatOneEnds)
{
    serve("/page.html", "<!DOCTYPE html><html><body>page</body></html>");
    Window window({0, 0, 320, 480});
    auto shared = sharingANewStore();
    auto& unreachable = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    auto& waiting = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    unreachable.loadRequest(URLRequest(URL::parse("http://127.0.0.1:1/refused.html").value()));
    waiting.loadRequest(URLRequest(url("/page.html")));
    EXPECT_TRUE(waiting.isLoading());
    EXPECT_TRUE(waitFor([&] { return waiting.url() == url("/page.html") && !waiting.isLoading(); }));
}

// A view made while no page of its store lives (the engine loaded, the store new) makes its widget,
// and with it the store's context and web process, only as it loads; one made while a page of its
// store lives makes its widget at once, in that page's process.
TEST_F(WebKitGtkWebViewDisplayTest, AStoresFirstWidgetWaitsForItsFirstLoadAndLaterOnesComeAtOnce)
{
    serve("/page.html", "<!DOCTYPE html><html><body>page</body></html>");
    ASSERT_FALSE(loadWebKitEngine().isError());
    Window window({0, 0, 320, 480});
    auto shared = sharingANewStore();
    auto& first = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    EXPECT_EQ(first.widget(), nullptr);
    first.loadRequest(URLRequest(url("/page.html")));
    EXPECT_NE(first.widget(), nullptr);
    auto& second = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    EXPECT_NE(second.widget(), nullptr);
}

// Once the engine's set-up has started, a store whose view has no widget yet has its context and
// session made in idle turns, not in the slice that makes the view, and its first page loads in them;
// a store dropped before its turn is passed over.
TEST_F(WebKitGtkWebViewDisplayTest, AStoresContextIsMadeAheadInIdleTurnsAndItsFirstPageLoadsInIt)
{
    serve("/page.html", "<!DOCTYPE html><html><body>page</body></html>");
    WebKitGtkWebView::setUpEngineInSlices();
    Window window({0, 0, 320, 480});
    auto dropped = std::make_unique<WebKitGtkWebView>(sharingANewStore());
    auto shared = sharingANewStore();
    auto& first = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    dropped.reset();
    EXPECT_EQ(shared.websiteDataStore->engineState(), nullptr);
    ASSERT_TRUE(waitFor([&] { return shared.websiteDataStore->engineState() != nullptr; }));
    EXPECT_EQ(first.widget(), nullptr);
    first.loadRequest(URLRequest(url("/page.html")));
    EXPECT_TRUE(waitFor([&] { return first.url() == url("/page.html") && !first.isLoading(); }));
}

// The views that share no store share one engine context, which keeps a page process as long as it
// lives: a view of its own store ends its process as it goes, instead of leaving it behind for good.
TEST_F(WebKitGtkWebViewDisplayTest, AViewOfItsOwnStoreTakesItsPageProcessWithIt)
{
    serve("/page.html", "<!DOCTYPE html><html><body>page</body></html>");
    Window window({0, 0, 320, 480});
    auto& page = window.addSubview(std::make_unique<WebKitGtkWebView>());
    page.loadRequest(URLRequest(url("/page.html")));
    ASSERT_TRUE(waitFor([&] { return page.url() == url("/page.html") && !page.isLoading(); }));
    int withPage = runningWebProcesses();
    ASSERT_GE(withPage, 1);
    page.removeFromSuperview();
    EXPECT_TRUE(waitFor([&] { return runningWebProcesses() < withPage; }));
}

TEST_F(WebKitGtkWebViewDisplayTest, AnEndedWebProcessIsReported)
{
    view().loadHTMLString("<p>page</p>", url("/page.html"));
    ASSERT_TRUE(waitFor([&] { return m_log.events.size() == 3; }));
    webkit_web_view_terminate_web_process(webKitView().widget());
    ASSERT_TRUE(spinUntil([&] { return m_log.terminated; }, 5s));
}

// Pages of one store share one web process: a page ended for asking too much of the app ends the
// others with it, and each hears of its end as of a crash.
TEST_F(WebKitGtkWebViewDisplayTest, EndingAPageEndsEveryPageOfItsWebProcessAndEachHearsIt)
{
    serve("/page.html", "<!DOCTYPE html><html><body>page</body></html>");
    Window window({0, 0, 320, 480});
    auto shared = sharingANewStore();
    auto& culprit = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    auto& bystander = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    WebViewEventLog culpritLog;
    WebViewEventLog bystanderLog;
    culprit.setDelegate(&culpritLog);
    bystander.setDelegate(&bystanderLog);
    culprit.loadRequest(URLRequest(url("/page.html")));
    bystander.loadRequest(URLRequest(url("/page.html")));
    ASSERT_TRUE(waitFor([&] { return culpritLog.events.size() == 3 && bystanderLog.events.size() == 3; }));

    culprit.terminateWebContentProcess();
    ASSERT_TRUE(spinUntil([&] { return culpritLog.terminated && bystanderLog.terminated; }, 5s))
        << "the culprit heard: " << culpritLog.terminated << ", the bystander: " << bystanderLog.terminated;
}

// The engine ends a page it runs in no process without a word (here a view that has loaded nothing;
// under load, a document committed without one); the delegate hears of the end all the same, after
// the call returns, and the view takes the next page.
TEST_F(WebKitGtkWebViewDisplayTest, APageEndedWithoutAProcessIsReportedToo)
{
    view().terminateWebContentProcess();
    EXPECT_FALSE(m_log.terminated) << "told after the call returns";
    ASSERT_TRUE(spinUntil([&] { return m_log.terminated; }, 5s));

    view().loadHTMLString("<script>window.webkit.messageHandlers.test.postMessage('next')</script>",
                          url("/next.html"));
    ASSERT_TRUE(waitFor([&] { return m_messages.size() == 1; }));
}

// A load the engine never commits (here a server that never answers; under heavy load, a page stalled in
// a web process just started) fails as timed out once its time is up, and the view takes the next
// page. The run loop's clock moves by hand.
TEST_F(WebKitGtkWebViewDisplayTest, ALoadThatNeverCommitsFailsAsTimedOut)
{
    ScopedManualClock clock;
    adserver::Fixture hang;
    hang.failure = adserver::FixtureFailure::Hang;
    serve("/hang.html", hang);
    URLRequest request(url("/hang.html"));
    request.setTimeoutInterval(5);
    view().loadRequest(request);
    // The engine tells the view a load started once its web process says so, which can come after the
    // network process's request has reached the server.
    ASSERT_TRUE(
        waitFor([&] { return !m_server->requestsForPath("/hang.html").empty() && !m_log.events.empty(); }));
    clock.advance(std::chrono::milliseconds(4999));
    drainMainLoop();
    EXPECT_EQ(m_log.events, std::vector<std::string>{"start"});
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return m_log.events.size() == 2; }));
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "fail -1001"})) << "said once, nothing after";

    // A page that commits in time is left alone however long it lives.
    m_log.events.clear();
    view().loadHTMLString("<script>window.webkit.messageHandlers.test.postMessage('next')</script>",
                          url("/next.html"));
    ASSERT_TRUE(waitFor([&] { return m_messages.size() == 1 && !view().isLoading(); }));
    clock.advance(WebKitGtkWebView::htmlCommitLimit * 2);
    drainMainLoop();
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
}

// A creative's busy loop holds its web process for ever; once a heartbeat has gone unanswered past the
// limit the page is ended as a crashed one is, and the view takes the next page. A page whose document
// may run no script (served with a sandbox policy) answers each heartbeat with the document's refusal:
// it lives, and is never ended for it. The run loop's clock moves by hand, past the limit; the watchdog
// also waits a little real time.
TEST_F(WebKitGtkWebViewDisplayTest, APageIsEndedOnlyOnceItStopsAnswering)
{
    struct Case {
        const char* path;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* body;
        bool ended;
    };
    const Case cases[] = {
        {"/busy.html", {}, "<p>busy</p><script>setTimeout(() => { for (;;) {} }, 50)</script>", true},
        {"/sandboxed.html", {{"Content-Security-Policy", "sandbox"}}, "<p>sandboxed</p>", false},
    };
    for (const auto& page : cases) {
        SCOPED_TRACE(page.path);
        ScopedManualClock clock;
        adserver::Fixture fixture;
        fixture.headers = page.headers;
        fixture.body = page.body;
        serve(page.path, fixture);
        m_log.events.clear();
        m_log.terminated = false;
        view().loadRequest(URLRequest(url(page.path)));
        ASSERT_TRUE(waitFor([&] { return m_log.events.size() == 3; }));
        spinUntil(
            [&] {
                clock.advance(PageResponsivenessWatchdog::heartbeatInterval);
                return m_log.terminated;
            },
            page.ended ? 20s : PageResponsivenessWatchdog::minimumRealTimeUnanswered + 2s);
        EXPECT_EQ(m_log.terminated, page.ended);

        // The next page's whole load, its last event included, before the next case counts events.
        m_messages.clear();
        m_log.events.clear();
        view().loadHTMLString("<script>window.webkit.messageHandlers.test.postMessage('next')</script>",
                              url("/next.html"));
        ASSERT_TRUE(waitFor([&] { return m_messages.size() == 1 && m_log.events.size() == 3; }));
    }
}

// An alert up in one page holds the web process of every page of its store while the person reads
// it: no page of the process is taken for hung meanwhile, however long the alert stays up, and every
// page answers again once it is dismissed. The run loop's clock moves by hand; the watchdog also waits
// a little real time.
TEST_F(WebKitGtkWebViewDisplayTest, AnAlertUpInOnePageHoldsNoPageOfItsProcessForHung)
{
    // Keeps the alert up until the test answers it.
    struct HeldAlert : WebViewEventLog {
        std::function<void()> dismiss;
        void webViewRunJavaScriptAlertPanel(WebView&, const ScriptDialog&,
                                            std::function<void()> completion) override
        {
            dismiss = std::move(completion);
        }
    };
    serve("/page.html", "<!DOCTYPE html><html><body>page</body></html>");
    Window window({0, 0, 320, 480});
    auto shared = sharingANewStore();
    HeldAlert alerting;
    HeldAlert other;
    auto& alertingPage = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    auto& otherPage = window.addSubview(std::make_unique<WebKitGtkWebView>(shared));
    alertingPage.setDelegate(&alerting);
    otherPage.setDelegate(&other);
    for (WebKitGtkWebView* page : {&alertingPage, &otherPage}) {
        page->setFrame({0, 0, 320, 100});
        page->loadRequest(URLRequest(url("/page.html")));
    }
    ASSERT_TRUE(waitFor([&] { return alerting.events.size() == 3 && other.events.size() == 3; }));
    alertingPage.evaluateJavaScript("setTimeout(() => alert('Saved.'), 0)");
    ASSERT_TRUE(waitFor([&] { return alerting.dismiss != nullptr; }));
    {
        ScopedManualClock clock;
        for (auto shown = 0ms; shown < 15s; shown += PageResponsivenessWatchdog::heartbeatInterval) {
            clock.advance(PageResponsivenessWatchdog::heartbeatInterval);
            spinFor(PageResponsivenessWatchdog::minimumRealTimeUnanswered / 8);
        }
    }
    EXPECT_FALSE(alerting.terminated);
    EXPECT_FALSE(other.terminated);
    alerting.dismiss();
    std::optional<std::string> answer;
    otherPage.evaluateJavaScript("document.body.textContent", [&](ErrorOr<Value> text) {
        answer = text.isError() ? "" : text->stringValue();
    });
    EXPECT_TRUE(waitFor([&] { return answer == "page"; }));
}

// Ad pages are painted on the CPU, other pages composited on the GPU (WebViewConfiguration's
// gpuCompositing): what a page shows, and when, must not depend on it. The parameter is gpuCompositing.
class PaintedPageDisplayTest : public testing::TestWithParam<bool> {
protected:
    static WebViewConfiguration configuration()
    {
        WebViewConfiguration configuration;
        configuration.gpuCompositing = GetParam();
        return configuration;
    }
};
std::string paintedOn(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "GPU" : "CPU";
}
class WebKitGtkVideoDisplayTest : public PaintedPageDisplayTest {};
class WebKitGtkSnapshotDisplayTest : public PaintedPageDisplayTest {};
class WebKitGtkFirstFrameDisplayTest : public PaintedPageDisplayTest {};

// An ad's video plays under its page in the app's window: where the page, whose background is clear,
// draws nothing the video shows through; where it draws, its own colour shows.
TEST_P(WebKitGtkVideoDisplayTest, AVideoShowsThroughAPageWithAClearBackground)
{
    auto clip = temporaryTestFilePath("tpc-video-under-page", "mp4");
    ASSERT_TRUE(writeTestVideoClip(
        clip, {.width = 160, .height = 90, .numberOfFrames = 3, .withSound = false, .pattern = "red"}));
    Application::shared().resetForTesting();
    Screen::main().resetForTesting();
    auto host = WindowHost::create("video display test");
    ASSERT_NE(host, nullptr);
    // As in the app, the window is on screen before the ad's views come.
    Window window(Rect{0, 0, 320, 480});
    window.setBackgroundColor(Color::whiteColor());
    window.makeKeyAndVisible();
    host->present();
    ASSERT_TRUE(spinUntil([&] { return host->isMapped(); }, 5s));
    auto player = VideoPlayer::create();
    player->replaceCurrentItemWithPlayerItem(VideoPlayerItem::createWithURL(URL::fileURL(clip)));
    auto& video = window.addSubview(std::make_unique<PlayerLayerView>(Rect{0, 100, 320, 200}));
    video.setVideoGravity(VideoGravity::ResizeAspectFill);
    video.setPlayer(player);
    auto& page = window.addSubview(std::make_unique<WebKitGtkWebView>(configuration()));
    page.setFrame(Rect{0, 100, 320, 200});
    page.setOpaque(false);
    page.setBackgroundColor(Color::clearColor());
    page.loadHTMLString(
        "<body style=\"margin:0;background:transparent\"><div style=\"height:50px;background:#0000ff\">"
        "</div></body>",
        URL::parse("https://ads.example.com/creative.html").value());
    ASSERT_TRUE(spinUntil([&] { return video.isReadyForDisplay() && !page.isLoading(); }, 20s));

    auto shot = temporaryTestFilePath("tpc-video-under-page", "png");
    std::vector<std::uint32_t> seen{0, 0, 0};
    std::string snapshotError;
    auto blueAndRed = [&] {
        host->setNeedsDisplay();
        spinFor(50ms);
        if (auto written = host->snapshot(shot); written.isError()) {
            snapshotError = written.error().localizedDescription();
            return false;
        }
        cairo_surface_t* surface = cairo_image_surface_create_from_png(shot.c_str());
        auto rgbAt = [&](int x, int y) {
            auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            return reinterpret_cast<std::uint32_t*>(row)[x] & 0xffffff;
        };
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
            seen = {rgbAt(160, 120), rgbAt(160, 250), rgbAt(160, 400)};
        cairo_surface_destroy(surface);
        return seen[0] == 0x0000ff && (seen[1] >> 16) > 200 && (seen[1] & 0xffff) < 0x4040 &&
               seen[2] == 0xffffff;
    };
    // The page's first paint may come a few frames after its load ends.
    EXPECT_TRUE(spinUntil(blueAndRed, 10s)) << std::hex << "page " << seen.at(0) << ", video " << seen.at(1)
                                            << ", window " << seen.at(2) << " " << snapshotError;
    std::filesystem::remove(shot);
    std::filesystem::remove(clip);
    window.setHidden(true);
    host.reset();
    drainMainLoop();
}

// A window on screen, as in the app before the ad's views come, and a page loaded out of it, as an
// interstitial's is.
struct WindowAndLoadedPage {
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<Window> window;
    std::unique_ptr<WebKitGtkWebView> page;
};
WindowAndLoadedPage windowAndLoadedPage(const char* name, const WebViewConfiguration& configuration)
{
    Application::shared().resetForTesting();
    Screen::main().resetForTesting();
    WindowAndLoadedPage made{WindowHost::create(name), std::make_unique<Window>(Rect{0, 0, 320, 480}),
                             std::make_unique<WebKitGtkWebView>(configuration)};
    if (!made.host)
        return made;
    made.window->setBackgroundColor(Color::whiteColor());
    made.window->makeKeyAndVisible();
    made.host->present();
    if (!spinUntil([&] { return made.host->isMapped() && made.host->isReadyForSnapshot(); }, 5s))
        made.host.reset();
    made.page->setFrame(Rect{0, 0, 320, 200});
    made.page->loadHTMLString("<body style=\"margin:0;background:#0000ff\"></body>",
                              URL::parse("https://ads.example.com/creative.html").value());
    if (!spinUntil([&] { return !made.page->isLoading(); }, 20s))
        made.host.reset();
    return made;
}

// A page loaded out of the window draws on its own time once it comes into the window: until it has,
// the window is not ready for a snapshot, which would show the views beneath it; once ready, a
// snapshot shows the page.
TEST_P(WebKitGtkSnapshotDisplayTest, TheWindowIsReadyForASnapshotOnceThePagesInItHaveDrawn)
{
    auto made = windowAndLoadedPage("snapshot display test", configuration());
    auto& host = made.host;
    ASSERT_NE(host, nullptr);
    Window& window = *made.window;
    // A page busy with its script when it comes into the window draws only once its script is done.
    made.page->evaluateJavaScript("const end = Date.now() + 2000; while (Date.now() < end) {}");
    auto& shown = window.addSubview(std::move(made.page));
    bool placed = false;
    ScreenRenderer::performAfterNextFrame([&] { placed = true; });
    ASSERT_TRUE(spinUntil([&] { return placed; }, 5s));
    EXPECT_FALSE(host->isReadyForSnapshot()) << "the page has not drawn in the window yet";
    ASSERT_TRUE(spinUntil([&] { return host->isReadyForSnapshot(); }, 20s));
    // The colour a snapshot shows in the middle of the page.
    auto snapshotColour = [&]() -> std::uint32_t {
        auto shot = temporaryTestFilePath("tpc-snapshot-ready", "png");
        if (host->snapshot(shot).isError())
            return 1;
        cairo_surface_t* surface = cairo_image_surface_create_from_png(shot.c_str());
        std::uint32_t colour = 1;
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            auto* row = cairo_image_surface_get_data(surface) + 100 * cairo_image_surface_get_stride(surface);
            colour = reinterpret_cast<std::uint32_t*>(row)[160] & 0xffffff;
        }
        cairo_surface_destroy(surface);
        std::filesystem::remove(shot);
        return colour;
    };
    EXPECT_EQ(snapshotColour(), 0x0000ffu) << "the page's blue";

    // A page loading another document goes on showing the one it had until the new one has painted
    // (a landing page whose server is slow): the window waits for it.
    auto server = adserver::AdServer::start({}).releaseValue();
    adserver::Fixture slow;
    slow.failure = adserver::FixtureFailure::Hang;
    server->addFixture("/landing.html", slow);
    shown.loadRequest(URLRequest(URL::parse(server->url("/landing.html")).value()));
    ASSERT_TRUE(spinUntil([&] { return !server->requestsForPath("/landing.html").empty(); }, 20s));
    bool drawn = false;
    ScreenRenderer::performAfterNextFrame([&] { drawn = true; });
    ASSERT_TRUE(spinUntil([&] { return drawn; }, 5s));
    EXPECT_FALSE(host->isReadyForSnapshot()) << "the page still shows the document it replaces";
    shown.loadHTMLString("<body style=\"margin:0;background:#00ff00\"></body>",
                         URL::parse("https://ads.example.com/landing.html").value());
    ASSERT_TRUE(spinUntil([&] { return host->isReadyForSnapshot(); }, 20s));
    EXPECT_EQ(snapshotColour(), 0x00ff00u) << "the new document's green";

    // A hidden page shows nothing, and is not waited for.
    shown.setHidden(true);
    EXPECT_TRUE(spinUntil([&] { return host->isReadyForSnapshot(); }, 5s));
    window.setHidden(true);
    host.reset();
    drainMainLoop();
}

// A page ended before it drew in the window (its script held its process until the watchdog or the
// traffic budget ended it) never draws there: the window is ready for a snapshot without it, and the
// view's next page shows again.
TEST_P(WebKitGtkSnapshotDisplayTest, APageEndedBeforeItDrewIsNotWaitedFor)
{
    auto made = windowAndLoadedPage("ended page snapshot display test", configuration());
    auto& host = made.host;
    ASSERT_NE(host, nullptr);
    Window& window = *made.window;
    made.page->evaluateJavaScript("const end = Date.now() + 60000; while (Date.now() < end) {}");
    auto& shown = static_cast<WebKitGtkWebView&>(window.addSubview(std::move(made.page)));
    bool placed = false;
    ScreenRenderer::performAfterNextFrame([&] { placed = true; });
    ASSERT_TRUE(spinUntil([&] { return placed; }, 5s));
    ASSERT_FALSE(host->isReadyForSnapshot()) << "the busy page has not drawn";

    WebViewEventLog log;
    shown.setDelegate(&log);
    shown.terminateWebContentProcess();
    ASSERT_TRUE(spinUntil([&] { return log.terminated; }, 5s));
    EXPECT_TRUE(spinUntil([&] { return host->isReadyForSnapshot(); }, 5s));
    // Placed again in a later frame (the app lays its window out each frame), it still shows nothing.
    shown.setFrame(shown.frame().offsetBy(0, 10));
    bool placedAgain = false;
    ScreenRenderer::performAfterNextFrame([&] { placedAgain = true; });
    ASSERT_TRUE(spinUntil([&] { return placedAgain; }, 5s));
    EXPECT_TRUE(host->isReadyForSnapshot());

    shown.loadHTMLString("<body style=\"margin:0;background:#00ff00\"></body>",
                         URL::parse("https://ads.example.com/next.html").value());
    ASSERT_TRUE(spinUntil([&] { return log.events.size() >= 3; }, 20s));
    EXPECT_TRUE(spinUntil(
        [&] { return gtk_widget_get_opacity(GTK_WIDGET(shown.widget())) == 1 && host->isReadyForSnapshot(); },
        20s));
    window.setHidden(true);
    host.reset();
    drainMainLoop();
}

// A page hears that it is shown, and its size, as its view comes into the window (the tap that presents
// an interstitial), not in the frame that shows it: the frame begins with its widget mapped at its size,
// so the page paints while the frame is made, and one painted on the CPU is drawn in that frame.
TEST_P(WebKitGtkFirstFrameDisplayTest, APageComingIntoTheWindowIsShownAndSizedBeforeTheFrameThatDrawsIt)
{
    auto made = windowAndLoadedPage("first frame display test", configuration());
    auto& host = made.host;
    ASSERT_NE(host, nullptr);
    auto& shown = made.window->addSubview(std::move(made.page));
    struct FrameBegins {
        GtkWidget* widget;
        int frames{0};
        bool mapped{false};
        int width{0};
    } begins{GTK_WIDGET(shown.widget())};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(begins.widget);
    ASSERT_NE(clock, nullptr);
    gulong beforePaint = g_signal_connect_swapped(clock, "before-paint", G_CALLBACK(+[](gpointer data) {
                                                      auto* frame = static_cast<FrameBegins*>(data);
                                                      if (frame->frames++ > 0)
                                                          return;
                                                      frame->mapped = gtk_widget_get_mapped(frame->widget);
                                                      frame->width = gtk_widget_get_width(frame->widget);
                                                  }),
                                                  &begins);
    bool placed = false;
    ScreenRenderer::performAfterNextFrame([&] { placed = true; });
    ASSERT_TRUE(spinUntil([&] { return placed; }, 5s));
    g_signal_handler_disconnect(clock, beforePaint);
    EXPECT_TRUE(begins.mapped);
    EXPECT_EQ(begins.width, 320);
    EXPECT_TRUE(spinUntil([&] { return host->isReadyForSnapshot(); }, 20s));
    made.window->setHidden(true);
    host.reset();
    drainMainLoop();
}

// A page's holder that moves, hides and shows, and a page collapsed and restored as a finished ad load
// does, are placed again in the window's next frame without a new picture of the window's views; what
// the page leaves behind shows the picture that was already drawn there.
TEST(WebKitGtkPlacementDisplayTest, AMovedPageIsPlacedWithoutRedrawingTheWindowsViews)
{
    Application::shared().resetForTesting();
    Screen::main().resetForTesting();
    auto host = WindowHost::create("placement display test");
    ASSERT_NE(host, nullptr);
    // As in the app, the window is on screen before the ad's views come.
    Window window(Rect{0, 0, 320, 480});
    window.setBackgroundColor(Color::whiteColor());
    window.makeKeyAndVisible();
    DrawnWindowPictures pictures(*host);
    host->present();
    ASSERT_TRUE(spinUntil([&] { return host->isMapped() && host->isReadyForSnapshot(); }, 5s));
    auto loaded = std::make_unique<WebKitGtkWebView>();
    loaded->setFrame(Rect{0, 0, 320, 100});
    loaded->loadHTMLString("<body style=\"margin:0;background:#0000ff\"></body>",
                           URL::parse("https://ads.example.com/creative.html").value());
    ASSERT_TRUE(spinUntil([&] { return !loaded->isLoading(); }, 20s));
    View& holder = window.addSubview(std::make_unique<View>(Rect{0, 0, 320, 100}));
    auto& page = holder.addSubview(std::move(loaded));
    bool placed = false;
    ScreenRenderer::performAfterNextFrame([&] { placed = true; });
    ASSERT_TRUE(spinUntil([&] { return placed; }, 5s));
    ASSERT_TRUE(spinUntil([&] { return host->isReadyForSnapshot(); }, 20s));

    auto shot = temporaryTestFilePath("tpc-placed-page", "png");
    auto colourAt = [&](int x, int y) -> std::uint32_t {
        if (host->snapshot(shot).isError())
            return 1;
        cairo_surface_t* surface = cairo_image_surface_create_from_png(shot.c_str());
        std::uint32_t colour = 1;
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            colour = reinterpret_cast<std::uint32_t*>(row)[x] & 0xffffff;
        }
        cairo_surface_destroy(surface);
        return colour;
    };
    GtkWidget* widget = GTK_WIDGET(page.widget());
    auto placedAt = [&](double y) {
        double placedX = -1;
        double placedY = -1;
        gtk_fixed_get_child_position(GTK_FIXED(gtk_widget_get_parent(widget)), widget, &placedX, &placedY);
        return placedX == 0 && placedY == y && gtk_widget_get_opacity(widget) == 1;
    };
    ASSERT_TRUE(spinUntil([&] { return colourAt(160, 50) == 0x0000ff; }, 10s));
    spinFor(50ms);
    int drawn = pictures.count();

    holder.setHidden(true);
    holder.setFrame(Rect{0, 300, 320, 100});
    holder.setHidden(false);
    page.setFrame(Rect{0, 0, 320, 1});
    page.setFrame(holder.bounds());
    EXPECT_TRUE(spinUntil([&] { return placedAt(300); }, 5s));
    EXPECT_TRUE(
        spinUntil([&] { return colourAt(160, 350) == 0x0000ff && colourAt(160, 50) == 0xffffff; }, 10s))
        << "the page shows in its new place, the window's white in its old one";
    EXPECT_EQ(pictures.count(), drawn) << "the window's views were not drawn again";

    // A change to what the window draws still draws it.
    window.setBackgroundColor(Color::fromRGB255(0, 200, 0));
    EXPECT_TRUE(spinUntil([&] { return colourAt(160, 50) == 0x00c800; }, 5s));
    EXPECT_GT(pictures.count(), drawn);

    std::filesystem::remove(shot);
    window.setHidden(true);
    host.reset();
    drainMainLoop();
}

constexpr std::uint32_t bannerColour = 0xff00ff;
constexpr std::uint32_t presentedColour = 0x202124;

// A page of one colour, as ad pages are made: painted on the CPU.
std::unique_ptr<WebKitGtkWebView> pageOf(std::uint32_t colour, const Rect& frame)
{
    WebViewConfiguration configuration;
    configuration.gpuCompositing = false;
    auto page = std::make_unique<WebKitGtkWebView>(configuration);
    page->setFrame(frame);
    char html[96];
    std::snprintf(html, sizeof html, "<body style=\"margin:0;background:#%06x\"></body>", colour);
    page->loadHTMLString(html, URL::parse("https://ads.example.com/creative.html").value());
    return page;
}

// The first frame of the window that draws the page's picture, and what the X server showed of the
// window then.
struct FirstFrameWithPage {
    GtkWidget* page;
    WindowHost* host;
    ScreenPixels seen;
    bool drawn{false};
};

// The category screen's road to its interstitial: a banner's page at the screen's foot, and a tap on
// the back button that presents, full screen and sliding up, a screen whose page was loaded out of the
// window. The frame that first shows the presented page shows nothing of the banner, which would
// otherwise stay over it until the slide is done.
TEST(WebKitGtkCoveredPageDisplayTest, TheFirstFrameThatShowsAPresentedPageShowsNothingOfTheCoveredScreensPage)
{
    Application::shared().resetForTesting();
    Screen::main().resetForTesting();
    auto host = WindowHost::create("covered page display test");
    ASSERT_NE(host, nullptr);
    Window window(Rect{0, 0, 320, 480});
    auto screen = std::make_unique<ViewController>();
    ViewController& covered = *screen;
    window.setRootViewController(std::move(screen));
    window.makeKeyAndVisible();
    covered.view().setBackgroundColor(Color::whiteColor());
    auto& back = covered.view().addSubview(std::make_unique<Button>(Rect{0, 0, 100, 60}));
    auto presented = std::make_shared<ViewController>();
    back.addTarget(
        covered, [&](Control&) { covered.presentViewController(presented, true); },
        ControlEvents::TouchUpInside);
    // As in the app, the window is on screen before the ads' views come.
    host->present();
    ASSERT_TRUE(spinUntil([&] { return host->isMapped(); }, 5s));
    // The screen's interstitial loads as it opens, and its banner's page comes after: the banner's widget
    // lies above the interstitial's in the window.
    auto loaded = pageOf(presentedColour, Rect{0, 0, 320, 480});
    auto& banner = covered.view().addSubview(pageOf(bannerColour, Rect{0, 430, 320, 50}));
    ASSERT_TRUE(spinUntil([&] { return !banner.isLoading() && !loaded->isLoading(); }, 20s));
    ASSERT_TRUE(
        spinUntil([&] { return readScreenPixels(*host, banner.frame()).count(bannerColour) > 0; }, 10s))
        << "the banner's page is on screen";
    auto& page = presented->view().addSubview(std::move(loaded));

    FirstFrameWithPage first{GTK_WIDGET(page.widget()), host.get(), {}};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(host->drawingArea());
    ASSERT_NE(clock, nullptr);
    gulong afterPaint = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](gpointer data) {
            auto* frame = static_cast<FirstFrameWithPage*>(data);
            if (frame->drawn || !gtk_widget_get_mapped(frame->page) ||
                !widgetDrawsSomething(gtk_widget_get_parent(frame->page), frame->page))
                return;
            frame->drawn = true;
            frame->seen = readScreenPixels(*frame->host, Screen::main().bounds());
        }),
        &first);
    ASSERT_TRUE(tapWithXTest(*host, back.center()));
    EXPECT_TRUE(spinUntil([&] { return first.drawn; }, 20s));
    g_signal_handler_disconnect(clock, afterPaint);
    ASSERT_FALSE(first.seen.rgb.empty());
    EXPECT_GT(first.seen.count(presentedColour), 0u) << "the presented page";
    EXPECT_EQ(first.seen.count(bannerColour), 0u) << "the banner";

    covered.dismissViewControllerAnimated(false);
    window.setHidden(true);
    host.reset();
    drainMainLoop();
}

INSTANTIATE_TEST_SUITE_P(Painted, WebKitGtkVideoDisplayTest, testing::Bool(), paintedOn);
INSTANTIATE_TEST_SUITE_P(Painted, WebKitGtkSnapshotDisplayTest, testing::Bool(), paintedOn);
INSTANTIATE_TEST_SUITE_P(Painted, WebKitGtkFirstFrameDisplayTest, testing::Bool(), paintedOn);

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(WebKitGtk, WebViewContractTest, WebKitHarness);

} // namespace platform
