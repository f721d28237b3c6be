/*
 * Tests the fluid search banner and its DVADynamicHeightSearchBannerView against recording web
 * views. Each navigation the page would make is simulated, and the test checks what the delegate
 * heard along with the ad's size and state. One Recorder serves as both the search ad's owner and
 * the banner's publisher, logging each callback as a short string so that tests compare whole
 * sequences. The fixture installs a recording web-view factory and a URL launcher that reports
 * success, and resets the shared application before and after each test, since URLs it opened
 * would otherwise carry over.
 */
#include "ads/formats/DVASearchBannerView.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVADynamicHeightSearchRequest.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ads {
namespace {

// The search ad's owner, or the banner's publisher: one log of what each heard.
class Recorder final : public platform::Weakable,
                       public DVADynamicHeightSearchBannerViewDelegate,
                       public DVABannerViewDelegate,
                       public DVAAdSizeDelegate {
public:
    void bannerViewDidReceiveAd(DVADynamicHeightSearchBannerView&) override { log.push_back("received"); }
    void bannerViewDidUpdateDesiredContentSize(DVADynamicHeightSearchBannerView&,
                                               const platform::Size& size) override
    {
        // Heights pass through text, which truncates them, so 80.5 is logged as size 80.
        log.push_back("size " + text(size.height));
    }
    void bannerViewDidFailToReceiveAdWithError(DVADynamicHeightSearchBannerView&,
                                               const platform::Error& error) override
    {
        // Code and text are both logged so that each failure reason can be told apart.
        log.push_back("failed " + std::to_string(error.code()) + " " + error.localizedDescription());
    }
    void bannerViewDidReceiveLandingPageURL(DVADynamicHeightSearchBannerView&,
                                            const platform::URL& url) override
    {
        log.push_back("landing " + url.absoluteString());
    }

    void adViewDidReceiveAd(DVABannerView&) override { log.push_back("banner received"); }
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error) override
    {
        // The banner side logs domain and code, which shows the error after the banner converted
        // it.
        log.push_back("banner failed " + error.domain() + " " + std::to_string(error.code()));
    }
    void adViewWillLeaveApplication(DVABannerView&) override { log.push_back("banner will leave"); }
    void adViewWillChangeAdSizeTo(DVABannerView&, const DVAAdSize& size) override
    {
        // Flags are logged so the kind of ad size the banner reports can be checked; the fluid
        // cases below expect flags 1.
        log.push_back("banner size " + text(size.size.width) + "x" + text(size.size.height) + " flags " +
                      std::to_string(size.flags));
    }

    // static_cast truncates toward zero: 80.5 gives 80 and 0.9 gives 0.
    static std::string text(double value) { return std::to_string(static_cast<int>(value)); }
    std::vector<std::string> log;
};

class DVASearchBannerViewTest : public testing::Test {
protected:
    DVASearchBannerViewTest()
    {
        // Other tests of the process may have opened addresses through the shared application.
        platform::Application::shared().resetForTesting();
        // Every web view made from here on is a recording one, so m_webViews.last() is the view of
        // the ad under test.
        platform::WebView::setFactoryForTesting(m_webViews.factory());
        // Every launch reports success unless a test replaces the launcher.
        platform::Application::shared().setURLLauncherForTesting([](const std::string&) { return true; });
    }
    ~DVASearchBannerViewTest() override
    {
        // The factory belongs to this fixture and is destroyed with it, so it is unregistered
        // first.
        platform::WebView::setFactoryForTesting(nullptr);
        platform::Application::shared().resetForTesting();
    }

    // What the page asks for, as a navigation of the given kind; whether the web view may load it.
    bool navigate(const std::string& url, platform::NavigationType type = platform::NavigationType::Other)
    {
        // Drives a navigation on the newest web view; the result says whether the view lets it
        // load, so dmsg messages and clicked links return false.
        return m_webViews.last().simulateNavigation({platform::URLRequest(*platform::URL::parse(url)), type});
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_webViews;
    Recorder m_recorder;
};

TEST_F(DVASearchBannerViewTest, ThePagesMessagesSizeTheSearchAdAndEndItsLoad)
{
    // One simulated navigation: whether it may load, what the recorder hears, and the search ad's
    // height and state right after it.
    struct Step {
        const char* url;
        platform::NavigationType type;
        bool loads;
        std::vector<std::string> heard;
        double height;
        DVADynamicHeightSearchBannerView::AdState state;
    };
    using State = DVADynamicHeightSearchBannerView::AdState;
    constexpr auto Other = platform::NavigationType::Other;
    constexpr auto Link = platform::NavigationType::LinkClicked;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Each case starts from a Loading ad. A first valid height both shows the ad and reports it;
    // nan, inf and 1e999 give no finite value and leave it Loading. A negative height is clamped
    // to 0 and moves the ad to AdShown without a received report, just like a first height of
    // zero. Failures report size 0 before the error.
    const Case cases[] = {
        {"the first height shows the ad; later ones only resize",
         {{"dmsg://adResized?height=120", Other, false, {"received", "size 120"}, 120, State::AdShown},
          {"dmsg://adResized?height=80.5", Other, false, {"size 80"}, 80.5, State::AdShown}}},
        {"a zero height first reports the size only",
         {{"dmsg://adResized?height=0", Other, false, {"size 0"}, 0, State::AdShown},
          {"dmsg://adResized?height=40", Other, false, {"size 40"}, 40, State::AdShown}}},
        {"heights that are no finite number are ignored; a negative one is 0",
         {{"dmsg://adResized?height=nan", Other, false, {}, 0, State::Loading},
          {"dmsg://adResized?height=inf", Other, false, {}, 0, State::Loading},
          {"dmsg://adResized?height=1e999", Other, false, {}, 0, State::Loading},
          {"dmsg://adResized?height=-30", Other, false, {"size 0"}, 0, State::AdShown}}},
        {"no ad",
         {{"dmsg://noAdLoaded",
           Other,
           false,
           {"size 0", "failed 1 No ads are available"},
           0,
           State::Failed}}},
        {"the page's script failed",
         {{"dmsg://adResized?height=50", Other, false, {"received", "size 50"}, 50, State::AdShown},
          {"dmsg://scriptLoadFailed",
           Other,
           false,
           {"size 0", "failed 2 Failed to load resources over the network"},
           0,
           State::Failed}}},
        {"other messages, links and the page's own loads",
         {{"dmsg://somethingElse?x=1", Other, false, {}, 0, State::Loading},
          {"https://shop.example.test/p?ai=AbC",
           Link,
           false,
           {"landing https://shop.example.test/p?ai=AbC"},
           0,
           State::Loading},
          {"https://searchads.doruva.test/more.js", Other, true, {}, 0, State::Loading}}},
    };
    // Each case builds a fresh search ad, so the state left by one case's steps never carries into
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Width 320 and zero height; each step's height column is checked against this width.
        DVADynamicHeightSearchBannerView searchAd({0, 0, 320, 0});
        searchAd.setDelegate(&m_recorder);
        searchAd.setAdUnitID("search-unit");
        searchAd.loadRequest(DVADynamicHeightSearchRequest());
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.url);
            // The log is cleared before each step, so a step's expectation lists only what its own
            // navigation caused.
            m_recorder.log.clear();
            EXPECT_EQ(navigate(step.url, step.type), step.loads);
            EXPECT_EQ(m_recorder.log, step.heard);
            EXPECT_EQ(searchAd.currentAdSize(), (platform::Size{320, step.height}));
            EXPECT_EQ(searchAd.adState(), step.state);
        }
    }
}

TEST_F(DVASearchBannerViewTest, OnlyASearchRequestWithoutChildDirectedTreatmentLoads)
{
    DVARecordedLog log;
    DVADynamicHeightSearchBannerView searchAd({0, 0, 320, 0});
    searchAd.setDelegate(&m_recorder);
    searchAd.setAdUnitID("search-unit");

    // A plain DVARequest is refused for its type.
    searchAd.loadRequest(DVARequest());
    DVADynamicHeightSearchRequest childDirected;
    // Tagging the request, even with false, is enough for it to be refused.
    childDirected.tagForChildDirectedTreatment(false);
    searchAd.loadRequest(childDirected);
    EXPECT_TRUE(m_recorder.log.empty()) << "failures come a turn later";
    // Both failures arrive once the main loop runs, in the order the loads were made.
    platform::drainMainLoop();
    EXPECT_EQ(m_recorder.log, (std::vector<std::string>{
                                  "failed 12 Unexpected request type while expecting a request of type: "
                                  "DVADynamicHeightSearchRequest",
                                  "failed 12 Child directed treatment is not supported for request type: "
                                  "DVADynamicHeightSearchRequest"}));
    // The refusal is also written to the SDK log that DVARecordedLog captures.
    EXPECT_NE(log.text().find("Child directed treatment is not supported"), std::string::npos);
    // Neither refused load moves the ad out of New or reaches the web view.
    EXPECT_EQ(searchAd.adState(), DVADynamicHeightSearchBannerView::AdState::New);
    EXPECT_TRUE(m_webViews.last().requestLoads().empty());

    DVADynamicHeightSearchRequest request;
    request.setQuery("flights");
    searchAd.loadRequest(request);
    // Exactly one load reaches the web view, and its URL is the one the request builds for this ad
    // unit ID.
    ASSERT_EQ(m_webViews.last().requestLoads().size(), 1u);
    EXPECT_EQ(m_webViews.last().requestLoads()[0].url(),
              request.DSADynamicHeightSearchRequestURLWithAdUnitID("search-unit"));
    EXPECT_EQ(searchAd.adState(), DVADynamicHeightSearchBannerView::AdState::Loading);
}

TEST_F(DVASearchBannerViewTest, ACancelledLoadCountsOnlyWhenTheServerSaysSo)
{
    DVADynamicHeightSearchBannerView searchAd({0, 0, 320, 0});
    searchAd.setDelegate(&m_recorder);
    searchAd.loadRequest(DVADynamicHeightSearchRequest());
    // A shown ad of height 60 lets the test check whether a cancelled load tears it down.
    navigate("dmsg://adResized?height=60");
    m_recorder.log.clear();

    const platform::Error cancelled("NSURLErrorDomain", -999, "cancelled");
    m_webViews.last().simulateFailLoad(cancelled);
    // By default a cancelled load is dropped: nothing is heard and the height of 60 is kept.
    EXPECT_TRUE(m_recorder.log.empty());
    EXPECT_EQ(searchAd.currentAdSize().height, 60);

    // With use_cancelled_url_error set, the same error fails the ad: the height first drops to 0,
    // then the failure is reported.
    m_settings.set("use_cancelled_url_error", platform::Value(true));
    m_webViews.last().simulateFailLoad(cancelled);
    EXPECT_EQ(m_recorder.log, (std::vector<std::string>{"size 0", "failed -999 cancelled"}));
    EXPECT_EQ(searchAd.adState(), DVADynamicHeightSearchBannerView::AdState::Failed);
}

TEST_F(DVASearchBannerViewTest, AFluidSearchBannerPassesItsSearchAdsAnswersToItsDelegates)
{
    DVASearchBannerView fixed(kDVAAdSizeBanner);
    // A fixed size gets no search ad, so every call goes to the base banner.
    EXPECT_EQ(fixed.dynamicHeightAdView(), nullptr);

    DVASearchBannerView banner(kDVAAdSizeFluid);
    // The frame goes through the fluid path, View::setFrame, and is kept exactly as given.
    banner.setFrame({0, 0, 320, 10});
    banner.setDelegate(&m_recorder);
    banner.setAdSizeDelegate(&m_recorder);
    banner.setAdUnitID("search-unit");
    auto* searchAd = banner.dynamicHeightAdView();
    ASSERT_NE(searchAd, nullptr);
    // The ID reaches the search ad through the banner's setAdUnitID.
    EXPECT_EQ(searchAd->adUnitID(), "search-unit");
    EXPECT_EQ(banner.frame(), (platform::Rect{0, 0, 320, 10}))
        << "the fluid banner keeps the frame it is given";

    banner.loadRequest(DVADynamicHeightSearchRequest());
    EXPECT_EQ(searchAd->adState(), DVADynamicHeightSearchBannerView::AdState::Loading);
    navigate("dmsg://adResized?height=150");
    // The banner resizes its search ad to the reported height at the banner's origin.
    EXPECT_EQ(searchAd->frame(), (platform::Rect{0, 0, 320, 150}));
    navigate("https://shop.example.test/p", platform::NavigationType::LinkClicked);
    // The landing URL opens asynchronously; draining lets the will-leave report arrive before the
    // next message.
    platform::drainMainLoop();
    navigate("dmsg://noAdLoaded");
    // Received and size are passed on, leaving follows the open, and then noAdLoaded resets the
    // size to 0 and fails with the converted error in com.doruva.ads.
    EXPECT_EQ(m_recorder.log,
              (std::vector<std::string>{"banner received", "banner size 320x150 flags 1", "banner will leave",
                                        "banner size 320x0 flags 1", "banner failed com.doruva.ads 1"}));
    EXPECT_EQ(platform::Application::shared().openedURLs(),
              (std::vector<std::string>{"https://shop.example.test/p"}));

    // A zero-width frame hides the search ad, and restoring the width shows it again.
    banner.setFrame({0, 0, 0, 150});
    EXPECT_TRUE(searchAd->isHidden());
    banner.setFrame({0, 0, 320, 150});
    EXPECT_FALSE(searchAd->isHidden());
}

// The app is left only when the landing page opened: not for a scheme no application here opens, nor
// when the desktop failed to launch its application.
TEST_F(DVASearchBannerViewTest, ALandingPageThatOpensNothingLeavesNothing)
{
    struct Case {
        const char* name;
        const char* url;
        bool launches;
        std::vector<std::string> heard;
    };
    // Each case varies the URL scheme or the launcher's answer; only an https URL whose launch
    // succeeds tells the delegate it will leave.
    const Case cases[] = {
        {"opened", "https://shop.example.test/p", true, {"banner will leave"}},
        {"a scheme nothing opens", "tpc-nowhere://shop/p", true, {}},
        {"a launch that failed", "https://shop.example.test/p", false, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Replaces the fixture's always-succeeding launcher for this case.
        platform::Application::shared().setURLLauncherForTesting(
            [launches = testCase.launches](const std::string&) { return launches; });
        DVASearchBannerView banner(kDVAAdSizeFluid);
        banner.setFrame({0, 0, 320, 10});
        banner.setDelegate(&m_recorder);
        banner.loadRequest(DVADynamicHeightSearchRequest());
        m_recorder.log.clear();
        navigate(testCase.url, platform::NavigationType::LinkClicked);
        // The open's completion runs on a later turn, so the loop is drained before the log is
        // checked.
        platform::drainMainLoop();
        EXPECT_EQ(m_recorder.log, testCase.heard);
    }
}

} // namespace
} // namespace ads
