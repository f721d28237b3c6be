/*
 * Runs the SDK-core web view over the display library's hidden ad view, with a recording web view
 * in place of the engine. The tests check that messages no core handler takes reach the
 * notification center, that instrument ticks land in the core's own CSI hub, that a posted page
 * address is no navigation, that queued calls reach the page and that foreign navigations are
 * refused. Further tests load the served core page in a script-only engine and check each arm of
 * the web view experiment.
 */
#include "ads/display/DVASDKCoreHiddenAdView.h"

#include "ads/core/DVARecordingSDKCoreDMSGHandlerDelegate.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/core/DVASDKCoreWebView.h"
#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using State = DVASDKCoreWebView::State;

const char* const pageURLText = "https://ads.example.test/mads/static/sdk/native/sdk-core-v40.html";

using platform::values_for_testing::url;

// The SDK-core web view over the display library's own hidden ad view, on the full engine with its
// message handler, as the settings may ask for it.
class DVASDKCoreHiddenAdViewTest : public testing::Test {
protected:
    DVASDKCoreHiddenAdViewTest()
    {
        // The settings must be in place before registration and page creation; enabling the script
        // handler makes the page's messages arrive through the named handler rather than as
        // navigations.
        m_settings.set("sdk_core_wv_config",
                       platform::Dictionary{{"class_key", "wk"}, {"enable_dmsg_script_handler", true}});
        registerDisplay();
    }
    ~DVASDKCoreHiddenAdViewTest() override
    {
        // Destroying the core web view and draining the loop first lets its deferred teardown run
        // while the registrations and settings still exist.
        m_coreWebView.reset();
        platform::drainMainLoop();
    }

    platform::RecordingWebView& page() { return *m_page; }
    DVASDKCoreHiddenAdView& hidden()
    {
        // The static cast holds only because registerDisplay made the display library's hidden ad
        // view the core's ad view.
        return static_cast<DVASDKCoreHiddenAdView&>(*m_coreWebView->adView());
    }
    void loadPage()
    {
        // Refreshing makes the web view through the factory below, which sets m_page; draining
        // lets that deferred creation finish.
        m_coreWebView->refreshSDKCoreAndNotifyObserver(nullptr);
        platform::drainMainLoop();
        ASSERT_NE(m_page, nullptr);
        // The page's own navigation must be allowed; the simulated start and finish then take the
        // core to Loaded.
        ASSERT_TRUE(page().simulateNavigation({.request = platform::URLRequest(url(pageURLText))}));
        page().simulateStartLoad(url(pageURLText));
        page().simulateFinishLoad();
        platform::drainMainLoop();
        ASSERT_EQ(m_coreWebView->state(), State::Loaded);
    }
    void postMessage(const std::string& text)
    {
        EXPECT_TRUE(page().simulateScriptMessage("dvaDMSGHandler", text));
        platform::drainMainLoop();
    }

    DVAScopedRegistrations m_registrations;
    DVAScopedSettings m_settings;
    platform::RecordingWebView* m_page{nullptr};
    // The factory keeps a raw pointer for the test; ownership of the web view passes to the ad
    // view.
    std::shared_ptr<DVASDKCoreWebView> m_coreWebView = DVASDKCoreWebView::create(url(pageURLText), [this] {
        auto page = std::make_unique<platform::RecordingWebView>();
        m_page = page.get();
        return std::unique_ptr<platform::WebView>(std::move(page));
    });
};

TEST_F(DVASDKCoreHiddenAdViewTest,
       MessagesNoCoreHandlerTakesReachTheAdViewDelegatesListOrTheNotificationCenter)
{
    std::vector<platform::Dictionary> posted;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "pageOwnMessage", nullptr,
        [&](const platform::Notification& notification) { posted.push_back(notification.userInfo); });
    loadPage();
    // The hidden ad view has an empty frame.
    EXPECT_EQ(hidden().adView().frame(), platform::Rect{});
    // No core handler takes this message name, so the plain delegate posts it to the notification
    // center under that name, with the query as its user info.
    postMessage("dmsg://sdk-core/pageOwnMessage?k=v");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].valueForKey("k").stringValue(), "v");
}

TEST_F(DVASDKCoreHiddenAdViewTest, ThePagesTimingTicksLandInTheSDKCoreWebViewsOwnHub)
{
    // The base handlers, the CSI handler among them, as the SDK's start registers them.
    DVAScopedCoreRegistration core;
    // Every hub made from now on is sampled in.
    m_settings.set("csi_reporting_probability", 1);
    // A new core web view is made after the probability is set, because a hub's sampling is fixed
    // when the hub is made.
    auto coreWebView = DVASDKCoreWebView::create(url(pageURLText), [this] {
        auto page = std::make_unique<platform::RecordingWebView>();
        m_page = page.get();
        return std::unique_ptr<platform::WebView>(std::move(page));
    });
    // Swapping lets the fixture's destructor tear down the new core web view, while the old one
    // ends with this test.
    std::swap(m_coreWebView, coreWebView);
    loadPage();
    postMessage("dmsg://sdk-core/instrument?action=tick&label=core_start&timestamp=1000");
    postMessage(
        "dmsg://sdk-core/instrument?action=tick&label=core_ready&start_label=core_start&timestamp=1250");
    // The second tick starts from core_start at 1000 and ends at 1250, so the timing is 250 ms.
    EXPECT_EQ(m_coreWebView->CSI()->timestampForLabel("core_ready"), 1250);
    auto recorder = m_coreWebView->CSI()->timeRecorderForAction("make_wv");
    ASSERT_TRUE(recorder);
    // Draining lets the recorder complete its variables.
    platform::drainMainLoop();
    auto completed = recorder->completedVariables();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed.begin()->second->name(), "core_ready");
    // 250 ms is recorded in seconds: (1250 − 1000) / 1000 = 0.25.
    EXPECT_DOUBLE_EQ(completed.begin()->second->length(), 0.25);
}

TEST_F(DVASDKCoreHiddenAdViewTest, APostedAddressOfThePageItselfIsNoNavigation)
{
    loadPage();
    // The page's own address posted as a message must not navigate: the state stays Loaded and the
    // page still evaluates commands.
    postMessage(pageURLText);
    EXPECT_EQ(m_coreWebView->state(), State::Loaded);
    m_coreWebView->enqueueJavaScriptCommand("ZEVA_getSdkConstants({});");
    platform::drainMainLoop();
    ASSERT_FALSE(page().evaluatedScripts().empty());
    EXPECT_EQ(page().evaluatedScripts().back(), "ZEVA_getSdkConstants({});");
}

TEST_F(DVASDKCoreHiddenAdViewTest, AQueuedFunctionCallReachesThePageAsACallWithItsArguments)
{
    loadPage();
    const platform::Array arguments{platform::Dictionary{{"units", platform::Array{}}}};
    m_coreWebView->enqueueJavaScriptFunctionCall("ZEVA_updateViewability", arguments);
    platform::drainMainLoop();
    ASSERT_EQ(page().functionCalls().size(), 1u);
    EXPECT_EQ(page().functionCalls()[0].functionPath, "ZEVA_updateViewability");
    EXPECT_EQ(page().functionCalls()[0].arguments, arguments);
}

TEST_F(DVASDKCoreHiddenAdViewTest, TheCorePageRunsOnlyItsOwnNavigationsAndOpensNothing)
{
    loadPage();
    // A page elsewhere on the same host, a mail address and another app's scheme are each refused.
    for (const char* to : {"https://ads.example.test/elsewhere", "mailto:a@example.test", "otherapp://x"}) {
        SCOPED_TRACE(to);
        EXPECT_FALSE(page().simulateNavigation({.request = platform::URLRequest(url(to))}));
    }
    // The plain delegate has no opener, so nothing can be opened outside the app.
    EXPECT_EQ(hidden().adViewDelegate().opener(), nullptr);
}

// Our own core page from the loopback server, in the script-only engine and the older engine the
// settings give by default: with no message handler, the page's messages come as navigations.
TEST(DVASDKCoreHiddenAdViewPageTest, TheServedCorePageLoadsAndAnswersThroughNavigations)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    registerDisplay();
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    auto coreWebView = DVASDKCoreWebView::create(
        url(server.value()->baseURL() + "/mads/static/sdk/native/sdk-core-v40.html"),
        [] { return std::unique_ptr<platform::WebView>(new platform::ScriptOnlyWebView); });
    auto constants = std::make_shared<DVARecordingSDKCoreDMSGHandlerDelegate>();
    coreWebView->SDKCoreDMSGHandler().setDelegate(constants);
    coreWebView->refreshSDKCoreAndNotifyObserver(nullptr);
    coreWebView->enqueueJavaScriptCommand("ZEVA_getSdkConstants({});");
    // A real page load over the loopback server, hence the wait of up to twenty seconds.
    ASSERT_TRUE(platform::spinUntil([&] { return !constants->constants.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(coreWebView->state(), State::Loaded);
    EXPECT_EQ(constants->constants[0].valueForKey("ping_interval").stringValue(), "60");
    coreWebView.reset();
    platform::drainMainLoop();
}

// The SDK-core controller's web view experiment replaces the web view class key the settings give the
// core page, and leaves the rest of their configuration as it is.
TEST(DVASDKCoreHiddenAdViewExperimentTest, TheExperimentsArmPicksTheCorePagesWebView)
{
    DVAScopedRegistrations registrations;
    struct Case {
        const char* name;
        const char* fraction;
        uint32_t armDraw;
        std::optional<std::string> classKey;
        bool hasMessageHandler;
    } cases[] = {
        {"no experiment: the settings' class key", "0", 0, "wk", true},
        {"the control arm", "1", 0, "ui", false},
        {"the experiment arm", "1", 1, "wk", true},
    };
    // Each case starts from fresh settings and a fresh registration, so no case depends on the one
    // before it.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DVAScopedSettings settings;
        settings.set("sdk_core_wv_config",
                     platform::Dictionary{{"class_key", "wk"}, {"enable_dmsg_script_handler", true}});
        settings.set("dvas:sdk_core_wv_experiment:experiment", "wv-exp");
        settings.set("dvas:sdk_core_wv_experiment:control", "wv-ctl");
        settings.set("dvas:sdk_core_wv_experiment:fraction", testCase.fraction);
        registerDisplay();
        platform::RecordingWebView* page = nullptr;
        auto controller = DVASDKCoreController::create(
            {.pageURL = url(pageURLText),
             .webViewFactory =
                 [&page] {
                     auto made = std::make_unique<platform::RecordingWebView>();
                     page = made.get();
                     return std::unique_ptr<platform::WebView>(std::move(made));
                 },
             .randomIntegerBelow =
                 [&testCase](uint32_t count) { return count == 2 ? testCase.armDraw : 0; }});
        controller->activeSDKCoreWebView()->refreshSDKCoreAndNotifyObserver(nullptr);
        platform::drainMainLoop();

        auto* hidden = static_cast<DVASDKCoreHiddenAdView*>(controller->activeSDKCoreWebView()->adView());
        ASSERT_NE(hidden, nullptr);
        // The chosen arm's class key replaces the one from the settings, and is unchanged when
        // there is no experiment.
        EXPECT_EQ(hidden->adView().configuration().webViewClassKey(), testCase.classKey);
        // The rest of the settings' configuration stays, so the script handler remains enabled in
        // every arm.
        EXPECT_TRUE(hidden->adView().configuration().DMSGScriptHandlerEnabled());
        ASSERT_NE(page, nullptr);
        // Under the control arm's engine, the page has no message handler even with the handler
        // enabled.
        EXPECT_EQ(page->hasScriptMessageHandler("dvaDMSGHandler"), testCase.hasMessageHandler)
            << "only the newer engine takes the page's messages through the handler";
        // The controller is torn down and the loop drained before this case's settings go out of
        // scope.
        controller.reset();
        platform::drainMainLoop();
    }
}

} // namespace
} // namespace ads
