// A page on WebKitGTK in the app's window, driven by real input from the X server (the X test
// extension) as a person's hand would: the page takes taps as trusted clicks, scrolls under the wheel
// and the finger, takes typed text once tapped, and gets nothing where the app's own views lie over it;
// the app sees every touch first.

#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/XTestInput.h"
#include "platform/web/WebKitGtkWebView.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A landing page far longer than its view, with a form at its top; it notes the pointer events it
// gets, and whether the engine made them (a script-made one is not trusted).
constexpr const char* landingPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<style>
  body { margin: 0; font: 16px sans-serif; }
  #top { height: 120px; background: #1a73e8; padding: 10px; box-sizing: border-box; }
  input { font: 16px sans-serif; width: 200px; }
  #long { height: 3000px; background: linear-gradient(#ffffff, #000000); }
</style></head>
<body><div id="top"><input id="name" placeholder="Your name"> <button id="send">Send</button></div><div id="long"></div>
<script>
  window.seen = [];
  for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'])
    document.addEventListener(type, event => seen.push(type + (event.isTrusted ? '' : ' (untrusted)')), true);
</script></body></html>)";

// The page's view's superview, which hears the touches that land on the page.
class TouchCountingView : public View {
public:
    using View::View;
    void touchesBegan(const std::vector<Touch*>& touches) override
    {
        ++touchesBegun;
        View::touchesBegan(touches);
    }
    int touchesBegun{0};
};

class PageInputDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        Application::shared().resetForTesting();
        Screen::main().resetForTesting();
        m_host = WindowHost::create("page input display test");
        ASSERT_NE(m_host, nullptr) << "the display test needs DISPLAY";
        m_window.setBackgroundColor(Color::whiteColor());
        m_window.makeKeyAndVisible();
        m_host->present();
        ASSERT_TRUE(spinUntil([&] { return m_host->isMapped(); }, 5s));
        m_input = m_host->realInput();
        ASSERT_NE(m_input, nullptr) << "the display test needs an X server with the test extension";
        m_container = &m_window.addSubview(std::make_unique<TouchCountingView>(Rect{0, 100, 320, 300}));
        m_page = &m_container->addSubview(std::make_unique<WebKitGtkWebView>());
        m_page->setFrame({0, 0, 320, 300});
        m_page->loadHTMLString(landingPage, URL::parse("https://landing.example.com/offer.html").value());
        ASSERT_TRUE(
            spinUntil([&] { return !m_page->isLoading() && evaluate("typeof seen") == "object"; }, 20s));
        // Shown and taking the pointer once placed in a frame of the window.
        ASSERT_TRUE(spinUntil([&] { return m_page->takesNativeInput(); }, 5s));
        // and scrolled by the wheel once it has drawn.
        ASSERT_TRUE(spinUntil([&] { return m_host->isReadyForSnapshot(); }, 5s));
    }
    void TearDown() override
    {
        (void)m_container->removeFromSuperview();
        drainMainLoop();
    }

    // The script's result as text ("" for a failure).
    std::string evaluate(const std::string& script)
    {
        std::optional<std::string> answer;
        m_page->evaluateJavaScript(
            script, [&](ErrorOr<Value> result) { answer = result.isError() ? "" : result->stringValue(); });
        spinUntil([&] { return answer.has_value(); }, 5s);
        return answer.value_or("");
    }
    double scrollTop() { return std::stod("0" + evaluate("String(document.scrollingElement.scrollTop)")); }
    // The middle of the page's element, in the window.
    Point buttonInWindow(const std::string& id)
    {
        auto middle = evaluate("(box => box.left + box.width / 2 + ',' + (box.top + box.height / 2))"
                               "(document.getElementById('" +
                               id + "').getBoundingClientRect())");
        auto comma = middle.find(',');
        if (comma == std::string::npos)
            return {};
        return m_page->convertPointToView(
            {std::stod(middle.substr(0, comma)), std::stod(middle.substr(comma + 1))}, nullptr);
    }

    std::unique_ptr<WindowHost> m_host;
    Window m_window;
    XTestInput* m_input{nullptr};
    TouchCountingView* m_container{nullptr};
    WebKitGtkWebView* m_page{nullptr};
};

TEST_F(PageInputDisplayTest, ATapReachesThePageAsATrustedClickAfterThePointerWentDownAndUp)
{
    m_input->tap(buttonInWindow("send"));
    EXPECT_TRUE(spinUntil([&] { return evaluate("seen.join()").find("click") != std::string::npos; }, 5s));
    EXPECT_EQ(evaluate("seen.join()"), "pointerdown,mousedown,pointerup,mouseup,click");
    EXPECT_EQ(m_container->touchesBegun, 1) << "the app saw the touch";
}

// The wheel scrolls the page under the pointer, and so does a finger dragged up it, which moves the
// content with it and clicks nothing.
TEST_F(PageInputDisplayTest, TheWheelAndADragScrollALongPage)
{
    m_input->scroll({160, 300}, 3);
    ASSERT_TRUE(spinUntil([&] { return scrollTop() > 0; }, 5s));
    spinFor(300ms);
    double afterWheel = scrollTop();

    m_input->press({160, 350});
    for (int step = 1; step <= 10; ++step)
        m_input->move({160, 350.0 - step * 15});
    m_input->release({160, 200});
    EXPECT_TRUE(spinUntil([&] { return scrollTop() >= afterWheel + 140; }, 5s)) << scrollTop() - afterWheel;
    spinFor(300ms);
    EXPECT_NEAR(scrollTop(), afterWheel + 150, 10);
    EXPECT_EQ(evaluate("seen.join()").find("click"), std::string::npos) << evaluate("seen.join()");
}

// A tap on the page's form field gives it the keys: what is typed lands there, whatever its script,
// and none of it reaches the app.
TEST_F(PageInputDisplayTest, TypedTextLandsInTheFormFieldTapped)
{
    m_input->tap({60, 125});
    ASSERT_TRUE(spinUntil([&] { return evaluate("document.activeElement.id") == "name"; }, 5s));
    EXPECT_TRUE(m_host->pageHasKeyboardFocus());
    m_input->type("Wang Li 王丽");
    EXPECT_TRUE(
        spinUntil([&] { return evaluate("document.getElementById('name').value") == "Wang Li 王丽"; }, 5s))
        << evaluate("document.getElementById('name').value");

    // A tap on the app's own views takes the keys back.
    m_input->tap({100, 520});
    EXPECT_TRUE(spinUntil([&] { return !m_host->pageHasKeyboardFocus(); }, 5s));
}

// The app's views over the page keep their taps, whether drawn above the page (a close button) or
// showing nothing (a close area over a creative that draws its own): the page gets nothing there.
TEST_F(PageInputDisplayTest, TheAppsViewsOverThePageKeepTheirTaps)
{
    int pressed = 0;
    auto& close = m_window.addSubview(std::make_unique<Button>(Rect{270, 110, 40, 40}));
    close.setBackgroundColor(Color::fromRGB255(40, 40, 40));
    close.setDrawsAboveNativeContent(true);
    close.addTarget(
        m_window, [&](Control&) { ++pressed; }, ControlEvents::TouchUpInside);
    auto& closeArea = m_window.addSubview(std::make_unique<Button>(Rect{0, 110, 50, 50}));
    closeArea.addTarget(
        m_window, [&](Control&) { ++pressed; }, ControlEvents::TouchUpInside);
    spinFor(100ms);

    m_input->tap({290, 130});
    m_input->tap({25, 135});
    EXPECT_TRUE(spinUntil([&] { return pressed == 2; }, 5s));
    spinFor(300ms);
    EXPECT_EQ(evaluate("seen.join()"), "");
}

} // namespace
} // namespace platform
