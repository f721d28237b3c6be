// The full engine under the display ./test provides: a real WebKitWebView in a GTK window, loading pages
// from the loopback ad server. Every case shares this one process, since each web process takes a second
// or two to start.

#include "platform/web/WebKitGtkWebView.h"

#include "platform/runloop/TestSupport.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

class EventLog : public Weakable, public WebViewDelegate {
public:
    std::vector<std::string> events;
    std::vector<NavigationAction> navigations;
    std::vector<ResourceLoad> resourceLoads;
    std::optional<Size> contentSize;
    bool terminated{false};

    bool webViewShouldStartLoadWithRequest(WebView&, const NavigationAction& action) override
    {
        navigations.push_back(action);
        return action.request.url().scheme() != "file";
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidCommitLoad(WebView&) override { events.push_back("commit"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const Error& error) override
    {
        events.push_back("fail " + std::to_string(error.code()));
    }
    void webViewRunJavaScriptConfirmPanel(WebView&, const ScriptDialog& dialog,
                                          std::function<void(bool)> completion) override
    {
        events.push_back("confirm " + dialog.title + " " + dialog.message);
        completion(true);
    }
    void webViewProcessDidTerminate(WebView&) override { terminated = true; }
    void webViewDidChangeContentSize(WebView&, const Size& size) override { contentSize = size; }
    void webViewDidObserveResourceLoad(WebView&, const ResourceLoad& load) override
    {
        resourceLoads.push_back(load);
    }
};

class WebKitGtkWebViewDisplayTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(gtk_init_check()) << "the display tests need DISPLAY";
        WebView::registerURISchemeHandler("tpc-local", [](const URL& url) -> ErrorOr<URISchemeResponse> {
            if (url.path() == "/helper.js")
                return URISchemeResponse{"window.fromScheme = 'served locally';", "application/javascript"};
            return Error("test", 1, "missing");
        });
    }

    void SetUp() override
    {
        m_gtkWindow = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), 320, 480);
        m_layer = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(m_gtkWindow), m_layer);
        gtk_window_present(GTK_WINDOW(m_gtkWindow));
        WebKitGtkWebView::setHostLayer(m_layer);

        auto started = adserver::AdServer::start({});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();

        m_window = std::make_unique<Window>(Rect{0, 0, 320, 480});
        auto view = std::make_unique<WebKitGtkWebView>();
        view->setFrame(Rect{0, 0, 320, 100});
        view->setDelegate(&m_log);
        view->addScriptMessageHandler(
            "test", [this](const ScriptMessage& message) { m_messages.push_back(message.body); });
        m_view = &m_window->addSubview(std::move(view));
    }

    void TearDown() override
    {
        m_window.reset();
        WebKitGtkWebView::setHostLayer(nullptr);
        gtk_window_destroy(GTK_WINDOW(m_gtkWindow));
        drainMainLoop();
    }

    URL url(const std::string& path) { return URL::parse(m_server->url(path)).releaseValue(); }

    void serve(const std::string& path, const std::string& html)
    {
        adserver::Fixture fixture;
        fixture.body = html;
        fixture.contentType = "text/html; charset=utf-8";
        m_server->addFixture(path, fixture);
    }

    ErrorOr<Value> evaluate(const std::string& script)
    {
        std::optional<ErrorOr<Value>> result;
        m_view->evaluateJavaScript(script, [&](ErrorOr<Value> answer) { result.emplace(std::move(answer)); });
        EXPECT_TRUE(spinUntil([&] { return result.has_value(); }, 10s)) << script;
        return result ? std::move(*result) : ErrorOr<Value>(Error("test", 0, "no answer"));
    }

    GtkWidget* m_gtkWindow{nullptr};
    GtkWidget* m_layer{nullptr};
    std::unique_ptr<adserver::AdServer> m_server;
    std::unique_ptr<Window> m_window;
    WebKitGtkWebView* m_view{nullptr};
    EventLog m_log;
    std::vector<Value> m_messages;
};

TEST_F(WebKitGtkWebViewDisplayTest, LoadsAServedPageTalksToItAndShowsIt)
{
    serve(
        "/banner.html",
        R"(<!DOCTYPE html><html><head><title>Banner</title><script src="tpc-local://scripts/helper.js"></script></head>
        <body style="margin:0;background:#1a73e8;height:300px"><a id="link" href="/clicked">ad</a>
        <script>window.echo = (value) => value;
        window.webkit.messageHandlers.test.postMessage({ title: document.title, top: window === window.top, local: window.fromScheme });</script></body></html>)");

    m_view->loadRequest(URLRequest(url("/banner.html")));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 1 && m_log.events.size() == 3; }, 20s));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(m_messages[0],
              Value(Dictionary{{"title", "Banner"}, {"top", true}, {"local", "served locally"}}));
    EXPECT_EQ(m_server->requestsForPath("/banner.html").size(), 1u);
    EXPECT_EQ(m_view->url(), url("/banner.html"));
    ASSERT_FALSE(m_log.navigations.empty());
    EXPECT_EQ(m_log.navigations[0].navigationType, NavigationType::Other);
    ASSERT_TRUE(spinUntil([&] { return !m_log.resourceLoads.empty(); }, 5s));
    EXPECT_EQ(m_log.resourceLoads[0].type, "document");
    EXPECT_EQ(m_log.resourceLoads[0].statusCode, 200);
    ASSERT_TRUE(spinUntil([&] { return m_log.contentSize.has_value(); }, 5s));
    EXPECT_GE(m_log.contentSize->height, 300);

    // Hostile strings cross as data.
    for (std::string text : {"</script><script>alert(1)</script>", "quote \" ' ` ${x}",
                             "line\u2028separator\u2029", "中文 🎉 \\u0041"}) {
        std::optional<ErrorOr<Value>> echoed;
        m_view->callScriptFunction("echo", Array{text},
                                   [&](ErrorOr<Value> answer) { echoed.emplace(std::move(answer)); });
        ASSERT_TRUE(spinUntil([&] { return echoed.has_value(); }, 10s));
        ASSERT_FALSE(echoed->isError()) << echoed->error().debugDescription();
        EXPECT_EQ(echoed->value(), Value(text));
    }
    auto sum = evaluate("1 + 2");
    ASSERT_FALSE(sum.isError());
    EXPECT_EQ(sum.value(), Value(3));
    EXPECT_TRUE(evaluate("throw new Error('boom')").isError());

    // A file: navigation is refused and starts nothing: the page's own attempt (which WebKit already
    // stops for an http page) and one through the view, which the delegate refuses.
    m_log.events.clear();
    m_log.navigations.clear();
    ASSERT_FALSE(evaluate("location.href = 'file:///etc/passwd'; 1").isError());
    m_view->loadRequest(URLRequest(URL::fileURL("/etc/passwd")));
    ASSERT_TRUE(spinUntil([&] { return !m_log.navigations.empty(); }, 5s));
    EXPECT_EQ(m_log.navigations.back().request.url().absoluteString(), "file:///etc/passwd");
    EXPECT_EQ(m_log.navigations.back().navigationType, NavigationType::Other);
    spinFor(100ms);
    EXPECT_TRUE(m_log.events.empty());
    EXPECT_EQ(m_view->url(), url("/banner.html"));

    auto confirmed = evaluate("confirm('sure?')");
    ASSERT_FALSE(confirmed.isError());
    EXPECT_EQ(confirmed.value(), Value(true));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"confirm 127.0.0.1 sure?"}));

    // The web content is on screen: its snapshot is the page's blue, not blank.
    ASSERT_TRUE(spinUntil(
        [&] {
            return gtk_widget_get_visible(GTK_WIDGET(m_view->widget())) &&
                   gtk_widget_get_width(GTK_WIDGET(m_view->widget())) == 320;
        },
        5s));
    GdkTexture* texture = nullptr;
    webkit_web_view_get_snapshot(
        m_view->widget(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer out) {
            *static_cast<GdkTexture**>(out) =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        },
        &texture);
    ASSERT_TRUE(spinUntil([&] { return texture != nullptr; }, 10s));
    int width = gdk_texture_get_width(texture);
    int height = gdk_texture_get_height(texture);
    std::vector<guchar> pixels(static_cast<std::size_t>(width * height * 4));
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
    g_object_unref(texture);
    auto at = [&](int x, int y) { return pixels.data() + (y * width + x) * 4; };
    // Cairo's byte order on little-endian machines: blue, green, red, alpha.
    auto* pixel = at(width - 10, height - 10);
    EXPECT_NEAR(pixel[0], 0xe8, 12);
    EXPECT_NEAR(pixel[1], 0x73, 12);
    EXPECT_NEAR(pixel[2], 0x1a, 12);
}

TEST_F(WebKitGtkWebViewDisplayTest, ReplacedAndFailedLoadsNeverFinish)
{
    adserver::Fixture hang;
    hang.failure = adserver::FixtureFailure::Hang;
    m_server->addFixture("/hang.html", hang);
    m_view->loadRequest(URLRequest(url("/hang.html")));
    ASSERT_TRUE(spinUntil([&] { return !m_server->requestsForPath("/hang.html").empty(); }, 20s));
    m_view->loadHTMLString("<p>replacement</p>", url("/replacement.html"));
    ASSERT_TRUE(spinUntil([&] { return !m_log.events.empty() && m_log.events.back() == "finish"; }, 10s));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "fail -999", "start", "commit", "finish"}));

    m_log.events.clear();
    adserver::Fixture drop;
    drop.failure = adserver::FixtureFailure::CloseConnection;
    m_server->addFixture("/drop.html", drop);
    m_view->loadRequest(URLRequest(url("/drop.html")));
    ASSERT_TRUE(spinUntil([&] { return m_log.events.size() >= 2; }, 10s));
    spinFor(100ms);
    ASSERT_EQ(m_log.events.size(), 2u);
    EXPECT_EQ(m_log.events[0], "start");
    EXPECT_TRUE(m_log.events[1].starts_with("fail ")) << m_log.events[1];

    webkit_web_view_terminate_web_process(m_view->widget());
    ASSERT_TRUE(spinUntil([&] { return m_log.terminated; }, 5s));
}

} // namespace
} // namespace platform
