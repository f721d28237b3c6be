// MRAID creatives written for any SDK, served as the app's banner by the loopback ad server through
// the whole SDK, with the configuration our core page delivers, and shown on WebKitGTK in a platform
// window. They load "mraid.js" by a relative address, which never reaches the network; one adds only
// a "ready" listener, one draws on the change to "default", and they start on either engine (a fresh
// install's first banner is made before the core page's constants name the newer one). One expands
// on a tap into the full-screen ad controller and closes back into its banner; it also resizes within
// the screen, as the resize rules keep it, and closes back from there.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAMRAIDResizeOverlayPresenter.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAExpandedAdAppViewController.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVARequest.h"
#include "ads/sdk/DVASDK.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/XTestInput.h"
#include "platform/web/PageResponsivenessWatchdog.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ads {
namespace {

using namespace std::chrono_literals;

// The app's screen with the banner, as its delegate: it counts the ads the banner received.
class MRAIDBannerScreen : public platform::ViewController, public DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(DVABannerView&) override { ++adsReceived; }
    int adsReceived{0};
};

std::string fixtureText(const std::string& relativePath)
{
    std::ifstream file(std::string(TPC_ADSERVER_FIXTURES) + "/" + relativePath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the creative noted so far, one entry per line.
std::string pageLog(DVAAdView& adView)
{
    std::optional<std::string> answer;
    adView.webView().webView().evaluateJavaScript(
        "dvaLog.join('\\n')", [&](platform::ErrorOr<platform::Value> result) {
            answer = result.isError() || !result.value().asString() ? "" : *result.value().asString();
        });
    platform::spinUntil([&] { return answer.has_value(); }, 5s);
    return answer.value_or("");
}

bool waitForPageLogLine(DVAAdView& adView, const std::string& line)
{
    return platform::spinUntil(
        [&] { return ("\n" + pageLog(adView) + "\n").find("\n" + line + "\n") != std::string::npos; }, 10s);
}

void pressInPage(DVAAdView& adView, const std::string& buttonID)
{
    adView.webView().webView().evaluateJavaScript("document.getElementById('" + buttonID + "').click()");
}

struct Pixel {
    int red;
    int green;
    int blue;
};

// A pixel of a window snapshot, at a point of the screen (snapshots are taken at one pixel a point).
Pixel pixelAt(const std::filesystem::path& snapshot, platform::Point point)
{
    auto image = platform::Image::createWithContentsOfFile(snapshot);
    if (image.isError())
        return {-1, -1, -1};
    auto pixels = platform::premultipliedRGBAPixels(**image);
    auto width = static_cast<std::size_t>((*image)->size().width);
    auto offset = (static_cast<std::size_t>(point.y) * width + static_cast<std::size_t>(point.x)) * 4;
    if (offset + 3 >= pixels.size())
        return {-1, -1, -1};
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
}

// Where ./test keeps what a person would see; beside the build when run on its own.
std::filesystem::path screenshotPath(const std::string& name)
{
    const char* folder = std::getenv("TPC_TEST_SCREENSHOTS");
    return std::filesystem::path(folder ? folder : ".") / ("mraid-banner-" + name + ".png");
}

class DVAMRAIDBannerDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::shared().resetForTesting();
        platform::Screen::main().resetForTesting();
        m_host = platform::WindowHost::create("MRAID banner display test");
        ASSERT_NE(m_host, nullptr) << "the display test needs DISPLAY";
        auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        ASSERT_FALSE(server.isError());
        m_server = std::move(server.value());
        startSDK({.adServer = m_server->baseURL()});

        m_window.setRootViewController(std::make_unique<MRAIDBannerScreen>());
        m_screen = static_cast<MRAIDBannerScreen*>(m_window.rootViewController());
        m_screen->view().setBackgroundColor(platform::Color::whiteColor());
        m_window.makeKeyAndVisible();
        m_host->present();
        ASSERT_TRUE(platform::spinUntil([&] { return m_host->isMapped(); }));
    }

    // The core page serves banners from two routes in turn: here both are the creative, and a new
    // banner on the screen loads it. The banner is shown once the creative started.
    void showBanner(const std::string& creative, const std::string& startLine)
    {
        adserver::Fixture fixture;
        fixture.body = fixtureText(creative);
        fixture.contentType = "text/html; charset=utf-8";
        fixture.headers = {{"x-zeva-ad-size", "320x50"},
                           {"x-zeva-tracking-urls", m_server->url("/sink/impression?creative=mraid")}};
        for (auto route : {"/ads/banner.html", "/ads/mraid-banner.html"})
            m_server->addFixture(route, fixture);
        if (m_banner)
            (void)m_banner->removeFromSuperview();
        m_banner = &m_screen->view().addSubview(
            std::make_unique<DVABannerView>(kDVAAdSizeBanner, platform::Point{0, 300}));
        m_banner->setRootViewController(m_screen);
        m_banner->setDelegate(m_screen);
        m_banner->setAdUnitID("tpc-banner-0001");
        int received = m_screen->adsReceived;
        m_banner->loadRequest(DVARequest());
        // A web process takes a second or two to start, for the core page and again for the ad.
        ASSERT_TRUE(platform::spinUntil([&] { return m_screen->adsReceived > received; }, 60s));
        m_adView = dynamic_cast<DVAAdView*>(m_banner->rootAdView());
        ASSERT_TRUE(m_adView);
        ASSERT_TRUE(waitForPageLogLine(*m_adView, startLine)) << pageLog(*m_adView);
    }
    // Whether any page asked the server for an MRAID script.
    bool MRAIDScriptWasFetched() const
    {
        const auto& requests = m_server->requests();
        return std::any_of(requests.begin(), requests.end(), [](const adserver::RecordedRequest& request) {
            return request.path.ends_with("mraid.js");
        });
    }
    void TearDown() override
    {
        if (m_banner)
            (void)m_banner->removeFromSuperview();
        platform::drainMainLoop();
        m_host.reset();
        m_server.reset();
        platform::drainMainLoop();
    }

    // A person's click, made by the X server: the ad view marks the touch and the page under the
    // finger gets the click itself.
    void tapAt(platform::Point point)
    {
        auto* input = m_host->realInput();
        ASSERT_TRUE(input) << "the display test needs an X server with the test extension";
        // The pointer lands on what GTK has placed there: the pages where their views now are, and the
        // page under the point (on a busy machine, still being placed after its load) taking it.
        ASSERT_TRUE(platform::spinUntil(
            [&] { return m_host->isReadyForSnapshot() && m_host->pointerReachesWhatIsShownAt(point); }, 20s))
            << "nothing there to take a tap at " << point.x << ", " << point.y;
        input->tap(point);
        // The server's events come back to the window through GTK.
        platform::spinFor(100ms);
    }
    // The middle of one of the creative's buttons, in the window.
    platform::Point buttonInWindow(const std::string& buttonID)
    {
        std::optional<platform::Point> middle;
        m_adView->webView().webView().evaluateJavaScript(
            "(function () { var box = document.getElementById('" + buttonID +
                "').getBoundingClientRect(); return [box.left + box.width / 2, box.top + box.height / 2]; "
                "})()",
            [&](platform::ErrorOr<platform::Value> result) {
                const auto* pair = result.isError() ? nullptr : result.value().asArray();
                middle = pair && pair->size() == 2
                             ? platform::Point{(*pair)[0].doubleValue(), (*pair)[1].doubleValue()}
                             : platform::Point{};
            });
        platform::spinUntil([&] { return middle.has_value(); }, 5s);
        return m_adView->convertPointToView(middle.value_or(platform::Point{}), nullptr);
    }
    // Where a person sees the view: laid out as the window draws it.
    void tapView(platform::View& view)
    {
        m_window.layoutIfNeeded();
        tapAt(view.convertRectToView(view.bounds(), nullptr).center());
    }
    std::filesystem::path snapshot(const std::string& name)
    {
        // The web process paints on its own time.
        platform::spinFor(500ms);
        m_host->setNeedsDisplay();
        EXPECT_FALSE(m_host->snapshot(screenshotPath(name)).isError());
        return screenshotPath(name);
    }
    platform::ViewController* presented() { return m_screen->presentedViewController(); }
    // The page's panel, over whatever the screen shows.
    platform::AlertController* panel()
    {
        auto* controller = presented();
        while (controller && !dynamic_cast<platform::AlertController*>(controller))
            controller = controller->presentedViewController();
        return dynamic_cast<platform::AlertController*>(controller);
    }
    // A panel shows in the window when its box, in the middle of the screen, has the box's own light
    // colour and the page around it is dimmed to `dimmed`, whatever web content lies beneath.
    void expectPanelShowsOver(const std::string& snapshotName, Pixel dimmed)
    {
        ASSERT_TRUE(panel());
        auto shot = snapshot(snapshotName);
        auto centre = platform::Screen::main().bounds().center();
        Pixel box = pixelAt(shot, {centre.x - 100, centre.y - 20});
        EXPECT_GE(box.red, 240);
        EXPECT_GE(box.green, 240);
        EXPECT_GE(box.blue, 240);
        Pixel around = pixelAt(shot, {10, centre.y - 20});
        EXPECT_NEAR(around.red, dimmed.red, 10);
        EXPECT_NEAR(around.green, dimmed.green, 10);
        EXPECT_NEAR(around.blue, dimmed.blue, 10);
    }
    // Whether the window comes to show the colour at the point (the web process paints on its own time).
    bool windowComesToShow(platform::Point point, Pixel expected)
    {
        return platform::spinUntil(
            [&] {
                m_host->setNeedsDisplay();
                platform::spinFor(50ms);
                auto path = screenshotPath("painted");
                if (m_host->snapshot(path).isError())
                    return false;
                Pixel actual = pixelAt(path, point);
                return std::abs(actual.red - expected.red) <= 10 &&
                       std::abs(actual.green - expected.green) <= 10 &&
                       std::abs(actual.blue - expected.blue) <= 10;
            },
            10s);
    }
    void tapPanelButton(const std::string& title)
    {
        auto* button = panel() ? m_window.viewWithAccessibilityLabel(title) : nullptr;
        ASSERT_TRUE(button);
        tapView(*button);
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }

    DVAScopedRegistrations m_registrations;
    DVAScopedSettings m_settings;
    std::unique_ptr<platform::WindowHost> m_host;
    std::unique_ptr<adserver::AdServer> m_server;
    platform::Window m_window;
    MRAIDBannerScreen* m_screen{nullptr};
    DVABannerView* m_banner{nullptr};
    platform::WeakPtr<DVAAdView> m_adView;
};

TEST_F(DVAMRAIDBannerDisplayTest, ACreativeThatOnlyListensForReadyStartsOnEitherEngine)
{
    // A fresh install's first banner is made before the core page named the newer engine.
    showBanner("mraid/listener.html", "ready default inline 2.0");
    EXPECT_EQ(m_adView->webView().className(), "DVAUIKitWebView");
    // Made once the constants are in: the engine they name.
    showBanner("mraid/listener.html", "ready default inline 2.0");
    EXPECT_EQ(m_adView->webView().className(), "DVAWebKitWebView");
    EXPECT_EQ(pageLog(*m_adView), "ready default inline 2.0") << "ready once";
    EXPECT_FALSE(MRAIDScriptWasFetched()) << "the creative's own mraid.js is the SDK's";
    EXPECT_EQ(m_server->requestsForPath("/mraid/creative-kit.js").size(), 2u);
}

TEST_F(DVAMRAIDBannerDisplayTest, EachOfTheCreativesMRAIDReferencesLoadsAndTheOneThatStartsFromItsLoadStarts)
{
    // Once on each engine: the first banner of a fresh install takes the older one.
    for (const char* engine : {"DVAUIKitWebView", "DVAWebKitWebView"}) {
        SCOPED_TRACE(engine);
        showBanner("mraid/reference-load.html", "ready default");
        EXPECT_EQ(m_adView->webView().className(), engine);
        EXPECT_EQ(pageLog(*m_adView), "parsed mraid.js loaded\nadded mraid.js loaded\nready default");
    }
    EXPECT_FALSE(MRAIDScriptWasFetched());
}

TEST_F(DVAMRAIDBannerDisplayTest, ACreativeThatDrawsOnTheChangeToDefaultDrawsItself)
{
    showBanner("mraid/state-change.html", "stateChange default");
    std::optional<std::string> display;
    m_adView->webView().webView().evaluateJavaScript(
        "getComputedStyle(document.getElementById('ad')).display",
        [&](platform::ErrorOr<platform::Value> result) {
            display = result.isError() ? "" : result.value().stringValue();
        });
    ASSERT_TRUE(platform::spinUntil([&] { return display.has_value(); }, 5s));
    EXPECT_EQ(display, "flex");
    EXPECT_FALSE(MRAIDScriptWasFetched());
    snapshot("state-change");
}

TEST_F(DVAMRAIDBannerDisplayTest, ThePagesPanelsShowAboveItsWebContentAndTheExpandBeforeOneTakesEffect)
{
    showBanner("mraid/alert.html", "ready default");
    // The creative's purple, dimmed to 60 % under a panel.
    const Pixel creative{94, 53, 177};
    const Pixel dimmedCreative{56, 32, 106};
    ASSERT_TRUE(windowComesToShow(m_adView->convertPointToView({10, 10}, nullptr), creative));
    // The panel shows over the banner's web content, which lies under its box in the middle of the
    // screen, and nothing under it answers a tap.
    auto open = buttonInWindow("open");
    tapAt(buttonInWindow("save"));
    ASSERT_TRUE(platform::spinUntil([&] { return panel() != nullptr; }, 10s));
    expectPanelShowsOver("alert-over-banner", dimmedCreative);
    tapAt(open);
    tapPanelButton("OK");
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "saved"));
    EXPECT_EQ(pageLog(*m_adView), "ready default\nsaved") << "the tap under the panel reached nothing";
    EXPECT_EQ(presented(), nullptr);

    // Expanding and alerting at once: the expand takes effect whatever the panel's answer waits for.
    tapAt(open);
    ASSERT_TRUE(platform::spinUntil([&] { return panel() != nullptr; }, 10s));
    tapPanelButton("OK");
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "opening"));
    ASSERT_TRUE(
        platform::spinUntil([&] { return dynamic_cast<DVAExpandedAdAppViewController*>(presented()); }, 10s));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange expanded"));

    // The full-screen page's own question shows over it and answers once.
    platform::spinFor(500ms);
    tapAt(buttonInWindow("remind"));
    ASSERT_TRUE(platform::spinUntil([&] { return panel() != nullptr; }, 10s));
    expectPanelShowsOver("confirm-over-expanded-ad", dimmedCreative);
    tapPanelButton("OK");
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "remind true"));
    EXPECT_EQ(panel(), nullptr);
}

// All ad pages share one web process, which a page's alert holds until the person answers it: the
// other pages' silence meanwhile is no hang. An alert left up 15 s ends no page; once answered, the
// banner's page goes on and draws, and the interstitial loaded beside it is still ready. The run
// loop's clock moves by hand while the alert is up; the pages' watchdogs also wait a little real time.
TEST_F(DVAMRAIDBannerDisplayTest, AnAlertLeftUpEndsNoAdPage)
{
    DVAInterstitial interstitial("tpc-interstitial-0001");
    interstitial.loadRequest(DVARequest());
    showBanner("mraid/alert.html", "ready default");
    ASSERT_TRUE(platform::spinUntil([&] { return interstitial.isReady(); }, 60s));
    // The button is tapped once the page shows it: its script runs before it is drawn.
    const Pixel creative{94, 53, 177};
    ASSERT_TRUE(windowComesToShow(m_adView->convertPointToView({10, 10}, nullptr), creative));
    tapAt(buttonInWindow("save"));
    ASSERT_TRUE(platform::spinUntil([&] { return panel() != nullptr; }, 10s));
    {
        platform::ScopedManualClock clock;
        for (auto up = 0ms; up < 15s; up += platform::PageResponsivenessWatchdog::heartbeatInterval) {
            clock.advance(platform::PageResponsivenessWatchdog::heartbeatInterval);
            platform::spinFor(platform::PageResponsivenessWatchdog::minimumRealTimeUnanswered / 8);
        }
    }
    tapPanelButton("OK");
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "saved")) << pageLog(*m_adView);
    EXPECT_TRUE(windowComesToShow(m_adView->convertPointToView({10, 10}, nullptr), creative));
    EXPECT_TRUE(interstitial.isReady());
}

// A frame in the window as MRAID creatives read it: from the top left of the area the ad may use.
std::string creativePosition(const platform::Rect& frameInWindow)
{
    auto usable = platform::Screen::main().applicationFrame();
    std::ostringstream text;
    text << frameInWindow.x() - usable.x() << ',' << frameInWindow.y() - usable.y() << ' '
         << frameInWindow.width() << 'x' << frameInWindow.height();
    return text.str();
}

TEST_F(DVAMRAIDBannerDisplayTest, ACreativeOnScreenIsViewableAndKnowsWhereItIsResizedOrNot)
{
    showBanner("mraid/viewability.html", "ready viewable false");
    auto banner = creativePosition(m_banner->convertRectToView(m_banner->bounds(), nullptr));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "viewableChange true isViewable true current " + banner +
                                                  " default " + banner))
        << pageLog(*m_adView);

    // Resized 200 points up from its place, it hears where it is now as it hears of its new size and
    // state. On a busy machine its size may change a moment before the resized view shows, so only
    // its new state must find it viewable.
    tapAt(m_adView->convertPointToView({160, 25}, nullptr));
    ASSERT_TRUE(platform::spinUntil(
        [&] { return dynamic_cast<DVAExpandedAdAppViewController*>(m_adView->viewController()); }, 10s));
    auto* resized = static_cast<DVAExpandedAdAppViewController*>(m_adView->viewController());
    platform::Animation::finishAllForTesting();
    auto resizedFrame = m_adView->convertRectToView(m_adView->bounds(), nullptr);
    EXPECT_EQ(resizedFrame, platform::Rect(0, 100, 320, 250));
    auto place = creativePosition(resizedFrame);
    auto sizeChange = [&](const char* viewable) {
        return "sizeChange isViewable " + std::string(viewable) + " current " + place + " default " + banner;
    };
    EXPECT_TRUE(platform::spinUntil(
        [&] {
            auto log = "\n" + pageLog(*m_adView) + "\n";
            return log.find("\n" + sizeChange("true") + "\n") != std::string::npos ||
                   log.find("\n" + sizeChange("false") + "\n") != std::string::npos;
        },
        10s))
        << pageLog(*m_adView);
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange resized isViewable true current " + place +
                                                  " default " + banner));

    // Closed, it is back in its place, and viewable.
    tapView(*resized->closeButton());
    ASSERT_TRUE(platform::spinUntil([&] { return m_adView->superview() == m_banner; }, 10s));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange default isViewable true current " + banner +
                                                  " default " + banner))
        << pageLog(*m_adView);
    platform::spinFor(500ms);
    auto lines = pageLog(*m_adView);
    auto lastUnseen = lines.rfind("viewableChange false");
    EXPECT_TRUE(lastUnseen == std::string::npos || lastUnseen < lines.rfind("viewableChange true")) << lines;
}

// Where the banner stands in the window (showBanner's place, on the screen's root view).
const platform::Rect kBannerInWindow{0, 300, 320, 50};

TEST_F(DVAMRAIDBannerDisplayTest, ACreativeThatLaysItselfOutOnReadyKnowsWhereItIsThen)
{
    auto banner = creativePosition(kBannerInWindow);
    showBanner("mraid/layout-on-ready.html", "ready current " + banner + " default " + banner);
    std::optional<double> width;
    m_adView->webView().webView().evaluateJavaScript(
        "document.getElementById('ad').getBoundingClientRect().width",
        [&](platform::ErrorOr<platform::Value> result) {
            width = result.isError() ? -1 : result.value().doubleValue();
        });
    ASSERT_TRUE(platform::spinUntil([&] { return width.has_value(); }, 5s));
    EXPECT_EQ(width, 320) << "laid out for the banner's width";
}

// Expanded from the banner into the full-screen ad controller by a person's tap and closed back with
// the SDK's close button, the ad never leaves the screen, so it never stops being viewable; its
// default place stays the banner's throughout, and the close button's tap is the SDK's alone.
TEST_F(DVAMRAIDBannerDisplayTest, AnAdThatStaysOnScreenStaysViewableThroughAnExpandAndKeepsItsDefaultPlace)
{
    auto banner = creativePosition(kBannerInWindow);
    showBanner("mraid/layout-on-ready.html", "ready current " + banner + " default " + banner);
    ASSERT_TRUE(waitForPageLogLine(*m_adView, "viewableChange true")) << pageLog(*m_adView);

    // The tap is the page's own, as a person's is, and auto-click protection sees it.
    tapAt(buttonInWindow("expand"));
    ASSERT_TRUE(platform::spinUntil([&] { return presented() != nullptr; }, 10s));
    EXPECT_TRUE(m_adView->touched());
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "pointerdown true"));
    auto* expanded = dynamic_cast<DVAExpandedAdAppViewController*>(presented());
    ASSERT_TRUE(expanded);
    ASSERT_TRUE(platform::spinUntil([&] { return expanded->isAppeared(); }, 10s));
    auto fullScreen = creativePosition(platform::Screen::main().bounds());
    EXPECT_TRUE(
        waitForPageLogLine(*m_adView, "stateChange expanded current " + fullScreen + " default " + banner))
        << pageLog(*m_adView);
    // Samples of the expanded ad come and go.
    platform::spinFor(1s);

    tapView(*expanded->closeButton());
    ASSERT_TRUE(platform::spinUntil([&] { return presented() == nullptr; }, 10s));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange default current " + banner + " default " + banner))
        << pageLog(*m_adView);
    platform::spinFor(1s);
    auto lines = pageLog(*m_adView);
    EXPECT_EQ(lines.find("viewableChange false"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("pointerdown"), lines.rfind("pointerdown"))
        << "the close button's tap reached no page";
}

// The banner's Viewability follows its window: taken off the screen it is measured once more, found
// unseen and no longer sampled; put back it is sampled again.
TEST_F(DVAMRAIDBannerDisplayTest, ABannerTakenOffTheScreenIsNotViewableUntilItIsBack)
{
    showBanner("mraid/viewability.html", "ready viewable false");
    // Where the creative last said it became viewable, and not; npos for never.
    auto last = [&](const std::string& change) { return ("\n" + pageLog(*m_adView)).rfind("\n" + change); };
    ASSERT_TRUE(platform::spinUntil([&] { return last("viewableChange true") != std::string::npos; }, 10s))
        << pageLog(*m_adView);
    auto banner = m_banner->removeFromSuperview();
    EXPECT_TRUE(platform::spinUntil([&] { return last("viewableChange false") != std::string::npos; }, 10s))
        << pageLog(*m_adView);
    m_banner = static_cast<DVABannerView*>(&m_screen->view().addSubview(std::move(banner)));
    EXPECT_TRUE(platform::spinUntil(
        [&] {
            auto shown = last("viewableChange true");
            auto hidden = last("viewableChange false");
            return shown != std::string::npos && hidden != std::string::npos && shown > hidden;
        },
        10s))
        << pageLog(*m_adView);
}

TEST_F(DVAMRAIDBannerDisplayTest, ExpandsOnATapIntoTheFullScreenAdAndClosesBackIntoTheBanner)
{
    showBanner("mraid/expandable.html", "ready default");
    // The creative asks before anyone touched it: refused, and it hears why.
    pressInPage(*m_adView, "expand");
    ASSERT_TRUE(waitForPageLogLine(
        *m_adView, "error expand: Expanding an ad is not allowed until the user interacts with the ad."));
    EXPECT_EQ(presented(), nullptr);

    tapAt(buttonInWindow("expand"));
    EXPECT_TRUE(m_adView->touched());
    ASSERT_TRUE(platform::spinUntil([&] { return presented() != nullptr; }, 10s));
    auto* expanded = dynamic_cast<DVAExpandedAdAppViewController*>(presented());
    ASSERT_TRUE(expanded);
    ASSERT_TRUE(platform::spinUntil([&] { return expanded->isAppeared(); }, 10s));
    EXPECT_EQ(m_adView->superview(), &expanded->view()) << "the banner's own page, full screen";
    EXPECT_EQ(m_adView->convertRectToView(m_adView->bounds(), nullptr), platform::Screen::main().bounds());
    ASSERT_TRUE(expanded->renderedBanner());
    EXPECT_EQ(expanded->renderedBanner()->superview(), m_banner) << "an image keeps the banner's place";
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange expanded"));
    snapshot("expanded");

    auto* closeButton = expanded->closeButton();
    ASSERT_TRUE(closeButton && closeButton->window()) << "the close button is on screen";
    tapView(*closeButton);
    ASSERT_TRUE(platform::spinUntil([&] { return presented() == nullptr; }, 10s));
    EXPECT_EQ(m_adView->superview(), m_banner);
    EXPECT_EQ(m_adView->frame(), m_banner->bounds());
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange default"));
    snapshot("closed");
}

TEST_F(DVAMRAIDBannerDisplayTest, ResizesWithinTheScreenAndClosesBackIntoTheBanner)
{
    showBanner("mraid/expandable.html", "ready default");
    tapAt(buttonInWindow("resize"));
    ASSERT_TRUE(platform::spinUntil(
        [&] { return dynamic_cast<DVAExpandedAdAppViewController*>(m_adView->viewController()); }, 10s));
    auto* resized = dynamic_cast<DVAExpandedAdAppViewController*>(m_adView->viewController());
    ASSERT_TRUE(dynamic_cast<DVAMRAIDResizeOverlayPresenter*>(resized->presenter()));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange resized"));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "sizeChange 320x250"));
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    // 320 x 250 from the banner's top left would leave the screen, which the creative does not allow:
    // the ad is moved up until it fits, and keeps its size.
    auto screen = platform::Screen::main().applicationFrame();
    auto expected = platform::Rect(0, std::min(300.0, screen.maxY() - 250), 320, 250);
    EXPECT_EQ(m_adView->convertRectToView(m_adView->bounds(), nullptr), expected);
    EXPECT_EQ(presented(), nullptr) << "the app's screen stays usable around it";
    snapshot("resized");

    // The creative draws its own close control: the close area is invisible, at its top right.
    auto* closeButton = resized->closeButton();
    ASSERT_TRUE(closeButton && closeButton->window());
    EXPECT_EQ(closeButton->convertRectToView(closeButton->bounds(), nullptr),
              platform::Rect(expected.maxX() - 50, expected.minY(), 50, 50));
    tapView(*closeButton);
    ASSERT_TRUE(platform::spinUntil([&] { return m_adView->superview() == m_banner; }, 10s));
    EXPECT_TRUE(waitForPageLogLine(*m_adView, "stateChange default"));
}

} // namespace
} // namespace ads
