// An ad view on the full engine under the display ./test provides: a real WebKitWebView in a GTK
// window loads the creative, and the page's dmsg messages reach the ad-view delegate's handler list
// both ways a page sends them; an ad network's script that draws is seen to, from the engine's own
// picture of its page. One process for every case, since each web process takes a second or two to
// start.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVAAdViewPicture.h"
#include "ads/display/DVABannerAdViewDelegate.h"
#include "ads/display/DVADisplayHostWindow.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/loading/DVAAdSize.h"
#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Records the parameter "name" of every "displayMessage" it takes.
class RecordingHandler final : public DVADMSGHandler {
public:
    RecordingHandler()
    {
        m_table.emplace("displayMessage",
                        [](DVADMSGHandler& handler, DVADMSGAdView*, const platform::Dictionary& parameters) {
                            static_cast<RecordingHandler&>(handler).names.push_back(
                                parameters.valueForKey("name").stringValue());
                        });
    }
    std::vector<std::string> names;

protected:
    const ActionTable* actionBlockDictionary() const override { return &m_table; }

private:
    ActionTable m_table;
};

// A banner-sized ad view on WebKitGTK, with the page's message handler.
std::unique_ptr<DVAAdView> makeWebKitAdView()
{
    platform::Dictionary options{{"class_key", "wk"}, {"enable_dmsg_script_handler", true}};
    return DVAAdView::create({0, 0, 320, 50}, DVAWebViewConfiguration(&options),
                             [](const platform::WebViewConfiguration& configuration) {
                                 return std::unique_ptr<platform::WebView>(
                                     new platform::WebKitGtkWebView(configuration));
                             });
}

// The same, placed in the window.
DVAAdView& addWebKitAdView(platform::Window& window)
{
    return window.addSubview(makeWebKitAdView());
}

// An ad view on WebKitGTK in a window, whose delegate writes down the names of its page's messages.
struct RecordedAdViewInWindow {
    RecordedAdViewInWindow()
    {
        delegate.addDMSGHandler(handler);
        adView.setDelegate(&delegate);
    }

    platform::Window window{{0, 0, 320, 480}};
    DVAAdView& adView{addWebKitAdView(window)};
    DVAAdViewDelegate delegate;
    std::shared_ptr<RecordingHandler> handler{std::make_shared<RecordingHandler>()};
};

TEST(DVAAdViewDisplayTest, ACreativeLoadsAndItsMessagesReachTheHandlerList)
{
    DVAScopedSettings settings;
    DVADisplayHostWindow host(320, 480);
    {
        RecordedAdViewInWindow recorded;
        auto& adView = recorded.adView;
        auto& handler = recorded.handler;

        // The page answers each SDK event through the message handler, and says it loaded by navigating.
        adView.setAd(DVAMakeHTMLAd(
            "<!DOCTYPE html><html><body><script>"
            "function ZEVA_ReceiveMessage(name, parameters) {"
            "  window.webkit.messageHandlers.dvaDMSGHandler.postMessage("
            "    'dmsg://doruva/displayMessage?name=' + encodeURIComponent(name + ':' + parameters.value));"
            "}"
            "window.addEventListener('load', function() {"
            "  location.href = 'dmsg://doruva/displayMessage?name=loaded';"
            "});"
            "</script><p>ad</p></body></html>",
            "https://ads.example.test/creative"));
        adView.dispatchSDKEventParameters("onshow", platform::Dictionary{{"value", "it's \"quoted\""}});
        ASSERT_TRUE(platform::spinUntil([&] { return handler->names.size() == 2; }, 20s))
            << "messages: " << handler->names.size();
        EXPECT_TRUE(adView.hasLoadedAtLeastOnce());
        std::sort(handler->names.begin(), handler->names.end());
        EXPECT_EQ(handler->names, (std::vector<std::string>{"loaded", "onshow:it's \"quoted\""}));
        EXPECT_EQ(adView.URL(), platform::URL::parse("https://ads.example.test/creative").releaseValue());
    }
}

// A creative's frame whose document is written inline (srcdoc) loads it: the frame's document is the
// creative's own markup.
TEST(DVAAdViewDisplayTest, ACreativesInlineFrameLoadsItsDocument)
{
    DVAScopedSettings settings;
    DVADisplayHostWindow host(320, 480);
    {
        RecordedAdViewInWindow recorded;
        auto& adView = recorded.adView;
        auto& handler = recorded.handler;

        adView.setAd(DVAMakeHTMLAd(
            "<!DOCTYPE html><html><body>"
            "<iframe id=\"inline\" srcdoc=\"<p id='text'>written inline</p>\"></iframe><script>"
            "window.addEventListener('load', function() {"
            "  var text = document.getElementById('inline').contentDocument.getElementById('text');"
            "  location.href = 'dmsg://doruva/displayMessage?name=' +"
            "    encodeURIComponent(text ? text.textContent : 'no inline document');"
            "});"
            "</script></body></html>",
            "https://ads.example.test/creative"));
        ASSERT_TRUE(platform::spinUntil([&] { return !handler->names.empty(); }, 20s));
        EXPECT_EQ(handler->names, std::vector<std::string>{"written inline"});
    }
}

// The resident memory of this process, in MiB.
double residentMebibytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

// A creative of the loopback ad server's fixtures.
std::string fixtureText(const std::string& name)
{
    std::ifstream file(std::string(TPC_ADSERVER_FIXTURES) + "/ads/" + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Hears the end of the page as the ad view reports it.
class EndRecordingDelegate final : public DVAAdViewDelegate {
public:
    void adViewWebProcessDidTerminate(DVAAdView& adView) override
    {
        ++terminations;
        DVAAdViewDelegate::adViewWebProcessDidTerminate(adView);
    }
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error& error) override
    {
        failures.push_back(error.code());
    }
    int terminations{0};
    std::vector<int64_t> failures;
};

// The loopback ad server's busy creative never yields once loaded; the page stops answering, is ended,
// and the ad fails as a crashed one does. The run loop's clock moves by hand; the watchdog also waits
// a little real time.
TEST(DVAAdViewDisplayTest, ABusyCreativeIsEndedAndTheAdFails)
{
    DVAScopedSettings settings;
    DVADisplayHostWindow host(320, 480);
    platform::ScopedManualClock clock;
    platform::Window window({0, 0, 320, 480});
    auto& adView = addWebKitAdView(window);
    EndRecordingDelegate delegate;
    adView.setDelegate(&delegate);
    adView.setAd(DVAMakeHTMLAd(fixtureText("busy.html"), "https://ads.example.test/busy"));
    ASSERT_TRUE(platform::spinUntil([&] { return adView.hasLoadedAtLeastOnce(); }, 20s));
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            clock.advance(1s);
            return delegate.terminations > 0;
        },
        20s));
    EXPECT_EQ(delegate.failures, std::vector<int64_t>{11});
}

// The flood creatives of the loopback ad server: hidden frames re-pointed every tick, and messages
// posted in a loop. Each would take the main thread and grow the process by hundreds of megabytes; the
// ad view's budget ends the page instead, the app keeps drawing, and the ad fails as a crashed one does.
// The memory bound: the process grows by less than 150 MiB from before the ad to after its end.
TEST(DVAAdViewDisplayTest, AFloodingCreativeIsEndedWhileTheAppKeepsDrawing)
{
    DVAScopedSettings settings;
    DVADisplayHostWindow host(320, 480);
    for (const char* fixture : {"flood-navigations.html", "flood-messages.html"}) {
        SCOPED_TRACE(fixture);
        auto html = fixtureText(fixture);
        ASSERT_FALSE(html.empty());
        platform::Window window({0, 0, 320, 480});
        auto& adView = addWebKitAdView(window);
        EndRecordingDelegate delegate;
        adView.setDelegate(&delegate);
        double memoryBefore = residentMebibytes();

        adView.setAd(DVAMakeHTMLAd(html, "https://ads.example.test/flood"));
        ASSERT_TRUE(platform::spinUntil(
            [&] { return delegate.terminations > 0 || adView.hasLoadedAtLeastOnce(); }, 20s));
        EXPECT_TRUE(host.drawsAFrame(5s)) << "the app cannot draw while the page floods it";
        ASSERT_TRUE(platform::spinUntil([&] { return delegate.terminations == 1; }, 20s));
        EXPECT_EQ(delegate.failures, std::vector<int64_t>{11});
        EXPECT_TRUE(host.drawsAFrame(5s));
        EXPECT_LT(residentMebibytes() - memoryBefore, 150);
    }
}

// Banner ad views on WebKitGTK, as the SDK's display library makes them.
class WebKitSlotAdViewMaker final : public DVASlotDisplayMaker {
public:
    std::unique_ptr<platform::View> makeSlotAdView(const platform::Rect& frame) override
    {
        auto adView = makeWebKitAdView();
        adView->setFrame(frame);
        adView->configureAsBannerAdView();
        return adView;
    }
};

class RecordingLoadDelegate final : public platform::Weakable, public DVASlotOwner {
public:
    void slotFinishedLoadingAdContent(DVASlot&) override { ++finished; }
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override
    {
        failures.push_back(error.localizedDescription());
    }
    int finished{0};
    std::vector<std::string> failures;
};

// The ad network's tag as the server serves it, naming the server it came from.
std::string networkScriptCreative(const adserver::AdServer& server)
{
    std::ifstream file(std::string(TPC_ADSERVER_FIXTURES) + "/ads/network-script.html");
    std::string html{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (auto at = html.find("{{base}}"); at != std::string::npos; at = html.find("{{base}}"))
        html.replace(at, 8, server.baseURL());
    return html;
}

TEST(DVAAdViewDisplayTest, AnAdNetworksScriptThatDrawsIsSeenToRenderWithinTwoChecks)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    DVADisplayHostWindow host(320, 480);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    auto maker = std::make_shared<WebKitSlotAdViewMaker>();
    DVARegisterSlotDisplayMaker(maker);
    {
        platform::Window window({0, 0, 320, 480});
        window.makeKeyAndVisible();
        RecordingLoadDelegate loads;
        auto slot = DVASlot::create({0, 0, 320, 50});
        slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner), false);
        slot->setOwner(&loads);
        auto& adView = static_cast<DVAAdView&>(window.addSubview(slot->takeAdViewForPlacement()));
        adView.setFrame({0, 100, 320, 50});

        // A page that draws nothing is blank in the engine's picture of the hidden banner too.
        adView.setAd(
            DVAMakeHTMLAd("<!DOCTYPE html><html><body></body></html>", (*server)->url("/ads/empty")));
        ASSERT_TRUE(platform::spinUntil([&] { return adView.hasLoadedAtLeastOnce(); }, 20s));
        ASSERT_TRUE(adView.isHidden());
        std::optional<std::shared_ptr<const platform::Image>> picture;
        DVATakePictureOfAdView(adView, [&](auto taken) { picture = std::move(taken); });
        ASSERT_TRUE(platform::spinUntil([&] { return picture.has_value(); }, 10s));
        ASSERT_TRUE(*picture) << "the engine draws a hidden page";
        EXPECT_FALSE(DVAPictureHasRenderedContent(picture->get(), adView));

        // The slot is rendering the network's script, and counts the checks its delegate makes.
        int checks = 0;
        DVAAdNetworkJavaScriptAdViewDelegate delegate(
            slot, adView, nullptr, platform::URL::parse((*server)->url("/ads/passback.html")).value(),
            [&checks](DVAAdView& checked, std::function<void(DVARenderedContent)> answer) {
                ++checks;
                DVACheckRenderedContentOfAdView(checked, std::move(answer));
            });
        adView.setDelegate(&delegate);
        slot->willLoadAdHTMLInWebView();
        adView.setAd(DVAMakeHTMLAd(networkScriptCreative(**server),
                                   (*server)->url("/ads/network-script.html?fill=1")));
        ASSERT_TRUE(platform::spinUntil([&] { return loads.finished > 0 || !loads.failures.empty(); }, 20s));
        EXPECT_EQ(loads.failures, std::vector<std::string>{});
        EXPECT_EQ(slot->state(), DVASlotState::ValidAd);
        EXPECT_LE(checks, 2);
        adView.removeFromSuperview();
        slot.reset();
    }
}

} // namespace
} // namespace ads
