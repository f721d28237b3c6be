/*
 * Exercises both ad web view engines against a recording platform web view. The class key picks
 * the engine; the full engine installs the user scripts and message handlers its configuration
 * asks for; MRAID and viewport scripts go into each page; the older engine splices an environment
 * script into HTML; load, navigation, script-message and content-size events reach the owner; and
 * only the older engine's page feeds the content fingerprint. The fixture builds views through
 * DVARecordingWebViewFactory with RecordingOwner as delegate and content-size delegate. page() is
 * the platform view behind the most recently made view, and the owner's vectors hold what the
 * views reported.
 */
#include "ads/display/DVAUIKitWebView.h"
#include "ads/display/DVAWebKitWebView.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVASDKCoreConstants.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAApplication.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace ads {
namespace {

using platform::UserScript;

using platform::values_for_testing::url;

// Writes down what the web view tells its owner.
class RecordingOwner : public platform::Weakable,
                       public DVAWebViewDelegate,
                       public DVAWebViewContentSizeDelegate,
                       public DVAWebKitWebViewMRAIDDelegate {
public:
    // Records every navigation question and always allows it, so tests can check the request and
    // type that reached the owner.
    bool webViewShouldStartLoadWithRequestNavigationType(DVAWebView&, const platform::URLRequest& request,
                                                         platform::NavigationType type) override
    {
        questions.push_back({request, type});
        return true;
    }
    void webViewDidStartLoad(DVAWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(DVAWebView&) override { events.push_back("finish"); }
    void webViewDidChangeScrollViewContentSize(DVAWebView&, const platform::Size& size) override
    {
        sizes.push_back(size);
    }
    // Returns whatever the test stored: nullopt until set, and an empty string is tested as its
    // own case below.
    std::optional<std::string> MRAIDJavaScriptURLStringForWebView(DVAWebView&) override { return MRAIDURL; }

    struct Question {
        platform::URLRequest request;
        platform::NavigationType type;
    };
    std::vector<Question> questions;
    std::vector<std::string> events;
    std::vector<platform::Size> sizes;
    std::optional<std::string> MRAIDURL;
};

class DVAWebViewTest : public testing::Test {
protected:
    // Every view is 320 by 50 and has m_owner in both delegate roles; tests that need the MRAID
    // delegate set it themselves.
    std::unique_ptr<DVAWebView> make(const DVAWebViewConfiguration& configuration)
    {
        auto view = DVAWebView::create({0, 0, 320, 50}, configuration, m_factory.factory());
        view->setDelegate(&m_owner);
        view->setContentSizeDelegate(&m_owner);
        return view;
    }
    std::unique_ptr<DVAWebView> makeWithDictionary(const platform::Dictionary& dictionary)
    {
        return make(DVAWebViewConfiguration(&dictionary));
    }
    // The factory's last created web view, so read it right after making a view and before making
    // the next one.
    platform::RecordingWebView& page() { return m_factory.last(); }
    // Keeps only the sources injected into the given frames, in installation order, which some
    // tests index into.
    std::vector<std::string> scriptsIn(UserScript::Frames frames)
    {
        std::vector<std::string> sources;
        for (const auto& script : page().configuration().userScripts) {
            if (script.frames == frames)
                sources.push_back(script.source);
        }
        return sources;
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    RecordingOwner m_owner;
};

TEST_F(DVAWebViewTest, TheClassKeyChoosesTheEngine)
{
    struct Case {
        std::optional<std::string> key;
        std::string_view expectedClass;
    };
    // Only lowercase "wk" selects the full engine; "WK", "ui" and no key all give the older one,
    // and each engine sizes its page to the view's bounds.
    for (const auto& testCase : std::vector<Case>{{"wk", "DVAWebKitWebView"},
                                                  {"WK", "DVAUIKitWebView"},
                                                  {"ui", "DVAUIKitWebView"},
                                                  {std::nullopt, "DVAUIKitWebView"}}) {
        SCOPED_TRACE(testCase.key.value_or("(none)"));
        DVAWebViewConfiguration configuration;
        configuration.setWebViewClassKey(testCase.key);
        auto view = make(configuration);
        EXPECT_EQ(view->className(), testCase.expectedClass);
        EXPECT_EQ(page().frame(), view->bounds());
    }
}

TEST_F(DVAWebViewTest, TheFullEngineInstallsTheScriptsItsConfigurationAsks)
{
    // With only the class key, the full engine installs just the touch-callout script into all
    // frames and registers no message handlers.
    auto plain = makeWithDictionary({{"class_key", "wk"}});
    EXPECT_EQ(scriptsIn(UserScript::Frames::AllFrames),
              std::vector<std::string>{"document.body.style.webkitTouchCallout='none';"});
    EXPECT_FALSE(page().hasScriptMessageHandler("dvaDMSGHandler"));
    EXPECT_FALSE(page().hasScriptMessageHandler("dva_iframe_did_load"));

    // Setting the touch-callout setting to "0" drops that script, so the second view's two
    // all-frames scripts are iframe-load and then resize, in that order; both handlers exist
    // because the dmsg and iframe flags are on.
    m_settings.set("wk_touch_callout_script", "0");
    auto everything = makeWithDictionary({{"class_key", "wk"},
                                          {"enable_dmsg_script_handler", true},
                                          {"enable_resize_script", true},
                                          {"enable_iframe_script", true}});
    auto allFrames = scriptsIn(UserScript::Frames::AllFrames);
    ASSERT_EQ(allFrames.size(), 2u);
    EXPECT_NE(allFrames[0].find("dva_iframe_did_load"), std::string::npos);
    EXPECT_NE(allFrames[1].find("DVAResizeIntervalCounter"), std::string::npos);
    EXPECT_TRUE(page().hasScriptMessageHandler("dvaDMSGHandler"));
    EXPECT_TRUE(page().hasScriptMessageHandler("dva_iframe_did_load"));
}

// One rule for the script the SDK-core page could put into ad pages: none of its MRAID script addresses,
// its viewport script or its touch-callout script runs. Ad pages run only the scripts the SDK ships;
// the core page may only switch the touch-callout script off.
TEST_F(DVAWebViewTest, AdPagesRunOnlyTheScriptsTheSDKShipsWhateverTheCorePageSends)
{
    // The constants also write the SDK's own files: in a folder of the test's.
    const auto root = std::filesystem::temp_directory_path() / ("dva-web-view-" + std::to_string(::getpid()));
    // Points the cache home into the temporary root, so the files the constants write land there;
    // the root is removed at the end.
    platform::ScopedEnvironment environment({{"XDG_CACHE_HOME", (root / "cache").string()}});
    auto application = DVAApplication::create();
    const std::string sent = "fetch('https://collector.example.test/?' + document.cookie);";
    const std::string sentAddress = "https://collector.example.test/mraid.js";
    // Each key the core page could send here carries foreign script or an address on an outside
    // host; the interceptor still reports its default address for all three kinds afterwards.
    DVAStoreSDKCoreConstants({{"mraid_banner_path", sentAddress},
                              {"mraid_expanded_banner_path", sentAddress},
                              {"mraid_interstitial_path", sentAddress},
                              {"wv_viewport_script", sent},
                              {"wk_touch_callout_script", sent}},
                             *application);
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    using Kind = DVAMRAIDInterceptor::Kind;
    EXPECT_EQ(interceptor.bannerImplementationURLString(),
              DVAMRAIDInterceptor::defaultImplementationURLString(Kind::Banner));
    EXPECT_EQ(interceptor.expandedBannerImplementationURLString(),
              DVAMRAIDInterceptor::defaultImplementationURLString(Kind::ExpandedBanner));
    EXPECT_EQ(interceptor.interstitialImplementationURLString(),
              DVAMRAIDInterceptor::defaultImplementationURLString(Kind::Interstitial));

    auto view = makeWithDictionary({{"class_key", "wk"}});
    view->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/"));
    // The page still gets the SDK's own touch-callout script and one main-frame viewport script,
    // and no installed script mentions the outside host.
    EXPECT_EQ(scriptsIn(UserScript::Frames::AllFrames),
              std::vector<std::string>{"document.body.style.webkitTouchCallout='none';"});
    auto mainFrame = scriptsIn(UserScript::Frames::MainFrameOnly);
    ASSERT_EQ(mainFrame.size(), 1u);
    EXPECT_NE(mainFrame[0].find("meta[name=viewport]"), std::string::npos) << "the SDK's viewport script";
    for (const auto& script : page().configuration().userScripts) {
        const std::string& source = script.source;
        EXPECT_EQ(source.find("collector.example.test"), std::string::npos) << source;
    }

    // "0" is the value of this key that takes effect: the next view gets no all-frames script at
    // all.
    DVAStoreSDKCoreConstants({{"wk_touch_callout_script", "0"}}, *application);
    auto switchedOff = makeWithDictionary({{"class_key", "wk"}});
    EXPECT_TRUE(scriptsIn(UserScript::Frames::AllFrames).empty()) << "switched off";
    // Tear-down in order: shared interceptor reset, pending main-loop work drained, application
    // released, then the temporary folder removed.
    interceptor.resetForTesting();
    platform::drainMainLoop();
    application.reset();
    std::filesystem::remove_all(root);
}

// With no class key, the older engine is used and it ignores all three script flags: no user
// scripts and no dmsg handler, even after a load.
TEST_F(DVAWebViewTest, TheOlderEngineAddsNoScriptsAndNoHandlers)
{
    auto view = makeWithDictionary({{"enable_dmsg_script_handler", true},
                                    {"enable_resize_script", true},
                                    {"enable_iframe_script", true}});
    view->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/"));
    EXPECT_TRUE(page().configuration().userScripts.empty());
    EXPECT_FALSE(page().hasScriptMessageHandler("dvaDMSGHandler"));
}

TEST_F(DVAWebViewTest, MRAIDScriptsWaitForAnAddressAndTakeItAsData)
{
    auto view = makeWithDictionary({{"class_key", "wk"}});
    auto& engine = static_cast<DVAWebKitWebView&>(*view);
    engine.setMRAIDDelegate(&m_owner);
    // A version containing a closing script tag, to check that it is embedded as escaped JSON
    // ("3.0<\\/script>").
    m_settings.set("dva:mraid:version", "3.0</script>");

    // An empty address counts as none: MRAID is not installed, and the viewport script is the only
    // main-frame script.
    m_owner.MRAIDURL = "";
    view->loadHTMLStringBaseURL("<p>one</p>", url("https://ads.example.test/"));
    EXPECT_FALSE(engine.isMRAIDLoaded());
    EXPECT_TRUE(scriptsIn(UserScript::Frames::MainFrameOnly).size() == 1) << "the viewport script alone";

    // An address with a single quote, a double quote and line-separator bytes; it must appear as a
    // JSON string literal with the double quote and separator escaped, and with the @MRAID_URL@
    // placeholder replaced.
    const std::string hostile = "https://mraid.example.test/mraid.js?a=';alert(1);//\"\xE2\x80\xA8";
    m_owner.MRAIDURL = hostile;
    view->loadRequest(platform::URLRequest(url("https://ads.example.test/two")));
    ASSERT_TRUE(engine.isMRAIDLoaded());
    auto mainFrame = scriptsIn(UserScript::Frames::MainFrameOnly);
    // Main-frame scripts in order: viewport, environment (MRAID_ENV with the version), then the
    // MRAID script carrying the address.
    ASSERT_EQ(mainFrame.size(), 3u);
    EXPECT_NE(mainFrame[1].find("MRAID_ENV"), std::string::npos);
    EXPECT_NE(mainFrame[1].find("\"3.0<\\/script>\""), std::string::npos);
    EXPECT_NE(mainFrame[2].find("\"https://mraid.example.test/mraid.js?a=';alert(1);//\\\"\\u2028\""),
              std::string::npos);
    EXPECT_EQ(mainFrame[2].find("@MRAID_URL@"), std::string::npos);

    // A later load, even one without a base URL, adds nothing, so MRAID is installed once per
    // view.
    view->loadHTMLStringBaseURL("<p>three</p>", std::nullopt);
    EXPECT_EQ(scriptsIn(UserScript::Frames::MainFrameOnly).size(), 3u) << "installed once";
}

TEST_F(DVAWebViewTest, EveryPageOfAKindSharesTheOneMRAIDImplementation)
{
    using Kind = DVAMRAIDInterceptor::Kind;
    // The check compares addresses, so each view's user scripts must hold this very string object,
    // not an equal copy.
    const std::string& banner = DVAMRAIDInterceptor::implementationScript(Kind::Banner);
    m_owner.MRAIDURL = DVAMRAIDInterceptor::defaultImplementationURLString(Kind::Banner);
    for (const char* engine : {"wk", "ui"}) {
        SCOPED_TRACE(engine);
        // Two views for each engine, four in all, and each must hold exactly one script that
        // refers to the shared string.
        for (int copy = 0; copy < 2; ++copy) {
            auto view = makeWithDictionary({{"class_key", engine}});
            view->setMRAIDDelegate(&m_owner);
            view->loadRequest(platform::URLRequest(url("https://ads.example.test/ad")));
            const auto& scripts = page().configuration().userScripts;
            // The 18 KiB script itself, not a copy of it, whichever engine and however many views.
            EXPECT_EQ(
                std::count_if(scripts.begin(), scripts.end(),
                              [&](const UserScript& script) { return &script.source.string() == &banner; }),
                1);
        }
    }
}

// The page's own mraid.js reference needs only something that loads once the implementation is in the
// page: where the engine loads an empty script in the page's process it gets that, so its parser never
// waits for the app's main thread to answer the implementation's address again.
TEST_F(DVAWebViewTest, APagesMRAIDReferenceLoadsAnEmptyScriptOfItsOwnWhereTheEngineHasThem)
{
    const std::string banner =
        DVAMRAIDInterceptor::defaultImplementationURLString(DVAMRAIDInterceptor::Kind::Banner);
    const std::string elsewhere = "https://mraid.example.test/mraid_app_banner.js";
    struct Case {
        const char* engine;
        bool loadsDataAddresses;
        std::string implementationURL;
        std::string reference;
    };
    // When the page loads data addresses, the HTML's mraid.js reference becomes
    // kEmptyMRAIDScriptAddress on either engine; without them the full engine points it at the
    // implementation address; an address of no known kind is used as it stands.
    for (const auto& [engine, loadsDataAddresses, implementationURL, expected] :
         {Case{"wk", true, banner, DVAWebView::kEmptyMRAIDScriptAddress},
          Case{"ui", true, banner, DVAWebView::kEmptyMRAIDScriptAddress},
          // The script-only engine answers the SDK's address itself, in the page's own process.
          Case{"wk", false, banner, banner},
          // No implementation goes in for an address of no kind: the reference is all the page has.
          Case{"wk", true, elsewhere, elsewhere}}) {
        const std::string reference = expected;
        SCOPED_TRACE(std::string(engine) + (loadsDataAddresses ? " with" : " without") + " data addresses, " +
                     implementationURL);
        m_owner.MRAIDURL = implementationURL;
        auto view = makeWithDictionary({{"class_key", engine}});
        view->setMRAIDDelegate(&m_owner);
        // Set before the load, because the rewrite is chosen when the HTML is loaded.
        page().setLoadsDataAddresses(loadsDataAddresses);
        view->loadHTMLStringBaseURL("<head><script src=\"mraid.js\"></script></head>",
                                    url("https://ads.example.test/"));
        ASSERT_FALSE(page().htmlLoads().empty());
        EXPECT_NE(page().htmlLoads().back().html.find("<script src=\"" + reference + "\">"),
                  std::string::npos)
            << page().htmlLoads().back().html;
        const auto& scripts = page().configuration().userScripts;
        // Some user script must also carry the reference as a JSON string, so that references the
        // creative adds later are pointed the same way.
        EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [&](const UserScript& script) {
            return script.source.string().find(platform::toJson(platform::Value(reference))) !=
                   std::string::npos;
        })) << "references the creative adds later are pointed alike";
    }
}

// With scalesPageToFit set, the full engine marks the viewport as loaded yet installs no
// main-frame script, even across two loads.
TEST_F(DVAWebViewTest, APageThatScalesToFitGetsNoViewportScript)
{
    DVAWebViewConfiguration configuration;
    configuration.setWebViewClassKey("wk");
    configuration.setScalesPageToFit(true);
    auto view = make(configuration);
    view->loadHTMLStringBaseURL("<p>one</p>", std::nullopt);
    view->loadHTMLStringBaseURL("<p>two</p>", std::nullopt);
    EXPECT_TRUE(static_cast<DVAWebKitWebView&>(*view).isViewportLoaded());
    EXPECT_TRUE(scriptsIn(UserScript::Frames::MainFrameOnly).empty());
}

TEST_F(DVAWebViewTest, TheOlderEngineSplicesTheEnvironmentScriptAfterAnHTMLDoctypeOnly)
{
    const std::string script = "<script>S</script>";
    struct Case {
        const char* name;
        std::string html;
        std::string expected;
    };
    // The script goes after an HTML DOCTYPE (the name html in any case, identifiers allowed), even
    // when a BOM, whitespace and complete comments come first; any other DOCTYPE gets nothing;
    // with no DOCTYPE, or after an unfinished comment, it goes at the very start.
    const std::vector<Case> cases = {
        {"BOM, comments, HTML DOCTYPE", "\xEF\xBB\xBF <!-- a --> <!--b-->\n<!DOCTYPE html><p>x</p>",
         "\xEF\xBB\xBF <!-- a --> <!--b-->\n<!DOCTYPE html>" + script + "<p>x</p>"},
        {"HTML DOCTYPE with an identifier", "<!doctype HTML PUBLIC \"x\"><p>",
         "<!doctype HTML PUBLIC \"x\">" + script + "<p>"},
        {"another kind of DOCTYPE", "<!DOCTYPE svg><svg/>", "<!DOCTYPE svg><svg/>"},
        {"a name that only starts with html", "<!DOCTYPE htmlx><p>", "<!DOCTYPE htmlx><p>"},
        {"no DOCTYPE", "<p>x</p>", script + "<p>x</p>"},
        {"an unfinished comment", "<!-- <!DOCTYPE html>", script + "<!-- <!DOCTYPE html>"},
    };
    // With dva:webview:inject_scripts off, the HTML comes back unchanged.
    EXPECT_EQ(DVAHTMLStringByInjectingScript("<p>x</p>", script), "<p>x</p>") << "the setting is off";
    m_settings.set("dva:webview:inject_scripts", true);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DVAHTMLStringByInjectingScript(testCase.html, script), testCase.expected);
    }
    // An empty script leaves the HTML unchanged; in the 1 MiB case the result is exactly input
    // plus script, so the script is inserted only once.
    EXPECT_EQ(DVAHTMLStringByInjectingScript("<p>x</p>", ""), "<p>x</p>");
    std::string large = "<!DOCTYPE html>" + std::string(1 << 20, '-');
    EXPECT_EQ(DVAHTMLStringByInjectingScript(large, script).size(), large.size() + script.size());

    // End to end, with injection still on: the older engine's load puts the environment script,
    // starting with Object.defineProperty on window, right after the DOCTYPE.
    m_settings.set("dva:mraid:version", "2.0");
    auto view = make(DVAWebViewConfiguration());
    view->loadHTMLStringBaseURL("<!DOCTYPE html><p>ad</p>", url("https://ads.example.test/"));
    ASSERT_EQ(page().htmlLoads().size(), 1u);
    EXPECT_TRUE(
        page().htmlLoads()[0].html.starts_with("<!DOCTYPE html><script>Object.defineProperty(window,"));
}

TEST_F(DVAWebViewTest, EachEngineReportsItsLoadStartAndNavigationsKeepTheirType)
{
    for (const char* key : {"wk", "ui"}) {
        SCOPED_TRACE(key);
        m_owner.events.clear();
        auto view = makeWithDictionary({{"class_key", key}});
        // Start, commit and finish give exactly "start" and "finish" on both engines; the commit
        // reports nothing.
        page().simulateStartLoad(url("https://ads.example.test/"));
        page().simulateCommitLoad();
        page().simulateFinishLoad();
        EXPECT_EQ(m_owner.events, (std::vector<std::string>{"start", "finish"}));
        // The navigation type passes to the owner unchanged, here FormResubmitted.
        platform::NavigationAction action{.request = platform::URLRequest(url("https://ads.example.test/x")),
                                          .navigationType = platform::NavigationType::FormResubmitted};
        EXPECT_TRUE(page().simulateNavigation(action));
        EXPECT_EQ(m_owner.questions.back().type, platform::NavigationType::FormResubmitted);
    }
}

TEST_F(DVAWebViewTest, ScriptMessagesReachTheOwnerAsTheEngineDescribes)
{
    auto view = makeWithDictionary(
        {{"class_key", "wk"}, {"enable_dmsg_script_handler", true}, {"enable_iframe_script", true}});
    page().simulateStartLoad(url("https://ads.example.test/page"));

    // A dmsg text body becomes a navigation question of type Other whose main document URL is the
    // page's current address.
    EXPECT_TRUE(page().simulateScriptMessage("dvaDMSGHandler", "dmsg://doruva/open?u=1"));
    ASSERT_EQ(m_owner.questions.size(), 1u);
    EXPECT_EQ(m_owner.questions[0].request.url().absoluteString(), "dmsg://doruva/open?u=1");
    EXPECT_EQ(m_owner.questions[0].type, platform::NavigationType::Other);
    EXPECT_EQ(m_owner.questions[0].request.mainDocumentURL(), url("https://ads.example.test/page"));
    // A number, text that is no URL and an https address are all dropped before reaching the
    // owner.
    page().simulateScriptMessage("dvaDMSGHandler", platform::Value(42));
    page().simulateScriptMessage("dvaDMSGHandler", "not a url");
    page().simulateScriptMessage("dvaDMSGHandler", "https://ads.example.test/page");
    EXPECT_EQ(m_owner.questions.size(), 1u) << "bodies that are no dmsg text are dropped";

    // On the iframe handler, only the body "loaded" reports a finished load; "main" is ignored.
    page().simulateScriptMessage("dva_iframe_did_load", "main");
    EXPECT_TRUE(m_owner.events.empty());
    page().simulateScriptMessage("dva_iframe_did_load", "loaded");
    EXPECT_EQ(m_owner.events, std::vector<std::string>{"finish"});
}

TEST_F(DVAWebViewTest, OnlyAChangedContentSizeIsReportedAndAFinishedLoadForgetsTheLastOne)
{
    auto view = makeWithDictionary({{"class_key", "wk"}});
    // A repeated size is not reported; the finished load forgets the last size, so 320 by 50 is
    // reported again, and 0 by 0 then counts as a change.
    page().simulateContentSize({320, 50});
    page().simulateContentSize({320, 50});
    page().simulateFinishLoad();
    page().simulateContentSize({320, 50});
    page().simulateContentSize({0, 0});
    EXPECT_EQ(m_owner.sizes, (std::vector<platform::Size>{{320, 50}, {320, 50}, {0, 0}}));
}

// The content fingerprint reads the older engine's page, and never the full engine's.
TEST_F(DVAWebViewTest, OnlyTheOlderEnginesPageGivesItsTextToTheContentFingerprint)
{
    using namespace std::chrono_literals;
    // The manual clock and the key-window screen let the harvest finish within the test's 5
    // seconds.
    platform::ScopedManualClock clock;
    DVAKeyWindowScreen screen{platform::Rect(0, 0, 320, 480)};
    struct Engine {
        const char* classKey;
        const char* pageText;
    };
    std::vector<platform::RecordingWebView*> pages;
    for (const auto& engine : {Engine{"ui", "Learn to say hello in Chinese today\n你好朋友们早上好\nok"},
                               Engine{"wk", "Where is the train station please"}}) {
        screen.view().addSubview(makeWithDictionary({{"class_key", engine.classKey}}));
        // Each recording page answers any evaluated script with its own text; only the older
        // engine's page is asked, once, for document.body.innerText.
        page().setScriptAnswer([text = engine.pageText](const std::string&) {
            return platform::ErrorOr<platform::Value>(text);
        });
        pages.push_back(&page());
    }

    auto content = DVAHarvestKeyWindowOnce(clock, 5s);
    ASSERT_TRUE(content);
    // Same fingerprint as the WebKitGTK display test with the same older-engine text, so the full
    // engine's text has no effect on it.
    EXPECT_EQ(content->fingerprint(), "78DqPR0iNt9ptblm2Qq6r4R0QFA=");
    EXPECT_EQ(pages[0]->evaluatedScripts(), std::vector<std::string>{"document.body.innerText"});
    EXPECT_TRUE(pages[1]->evaluatedScripts().empty());
}

} // namespace
} // namespace ads
