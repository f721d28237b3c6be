/*
 * Implements the hidden ad view used by the SDK-core tests. The maker wraps a platform web view,
 * from the given factory or a default one, in a TestAdView. TestAdView forwards loads and scripts
 * to the web view and reports load events to a weakly held DVASDKCoreAdViewEvents. Navigation
 * questions, whether from the web view or from text posted to the script message handler, are put
 * to that events object. Requests the events object then hands to the plain delegate are recorded
 * in the maker's list and refused. The test environment registers a maker while the program's
 * tests run.
 */
#include "ads/core/DVASDKCoreTestAdView.h"

#include "ads/core/DVANotification.h"
#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVANetwork.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>

namespace ads {

namespace {

// Passed to the DMSG handlers as the view their messages come from; it adds nothing to its base.
class TestDMSGAdView final : public DVADMSGAdView {};

// Weakable first: its deleting destructor frees the object from the start of that base.
class TestAdView final : public platform::Weakable,
                         public DVASDKCoreAdView,
                         public platform::WebViewDelegate {
public:
    // navigationsLeft refers to the maker's vector, so the maker has to outlive every view it
    // made.
    TestAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events, std::unique_ptr<platform::WebView> webView,
               std::vector<std::string>& navigationsLeft)
        : m_events(std::move(events)), m_webView(std::move(webView)), m_navigationsLeft(navigationsLeft)
    {
        // Load events from the web view come back through the WebViewDelegate overrides below.
        m_webView->setDelegate(this);
        m_webView->addScriptMessageHandler(
            DVASDKCoreWebView::kScriptMessageHandlerName,
            [this](const platform::ScriptMessage& message) { didReceiveMessage(message.body); });
    }
    // The delegate and handler are cleared first, so no callback reaches this object while its
    // members are being destroyed.
    ~TestAdView() override
    {
        m_webView->setDelegate(nullptr);
        m_webView->removeScriptMessageHandler(DVASDKCoreWebView::kScriptMessageHandlerName);
    }

    DVADMSGAdView& DMSGAdView() override { return m_DMSGAdView; }
    platform::WebView& webView() override { return *m_webView; }
    void loadRequest(const platform::URLRequest& request) override { m_webView->loadRequest(request); }
    void executeJavaScriptAsynchronouslyFromString(std::string script) override
    {
        // Scripts run one main-loop turn later and are dropped if the view is gone by then.
        runOnPageLater(
            [script = std::move(script)](platform::WebView& page) { page.evaluateJavaScript(script); });
    }
    void callScriptFunctionAsynchronously(const std::string& functionPath, platform::Array arguments) override
    {
        runOnPageLater([functionPath, arguments = std::move(arguments)](platform::WebView& page) {
            page.callScriptFunction(functionPath, arguments);
        });
    }
    std::optional<platform::URL> URL() const override { return m_webView->url(); }
    bool adViewDelegateShouldStartLoadWithRequestNavigationType(const platform::URLRequest& request,
                                                                platform::NavigationType) override
    {
        // Records the URL text for the tests and refuses every such load.
        m_navigationsLeft.push_back(request.url().absoluteString());
        return false;
    }
    void adViewDelegateDidFinishLoad() override {}
    void adViewDelegateDidFailLoadWithError(const platform::Error&) override {}

    // Load events are passed on only while the events object is alive.
    bool webViewShouldStartLoadWithRequest(platform::WebView&,
                                           const platform::NavigationAction& action) override
    {
        // As the ad view does: the SDK's own requests go out with the user agent its web views use.
        if (auto userAgent = action.request.valueForHTTPHeaderField("User-Agent"))
            DVANetwork::sharedInstance().setUserAgentString(*userAgent);
        // The web view loads only what the events object allows; with no events object left,
        // everything is allowed.
        return ask(action.request, action.navigationType);
    }
    void webViewDidFinishLoad(platform::WebView&) override
    {
        if (auto events = m_events.lock())
            events->SDKCoreAdViewDidFinishLoad();
    }
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error) override
    {
        if (auto events = m_events.lock())
            events->SDKCoreAdViewDidFailLoadWithError(error);
    }

private:
    // As the ad view does: one main-loop turn later, while the view is still there.
    void runOnPageLater(std::function<void(platform::WebView&)> action)
    {
        // The task holds a weak pointer, so a view destroyed before the next main-loop turn does
        // not run it.
        platform::WeakPtr<TestAdView> weakThis(this);
        platform::DispatchQueue::main().async([weakThis, action = std::move(action)] {
            if (weakThis)
                action(*weakThis->m_webView);
        });
    }
    // As the display engine does: only dmsg text is taken, and only as a question, never a load.
    void didReceiveMessage(const platform::Value& body)
    {
        // Messages whose body is not a string are ignored.
        const auto* text = body.asString();
        if (!text)
            return;
        auto url = platform::URL::parse(*text);
        // Only notification URLs become questions; the answer is discarded, because a message
        // never loads anything itself.
        if (!url.isError() && DVANotification::isNotificationURL(*url))
            ask(platform::URLRequest(url.releaseValue()), platform::NavigationType::Other);
    }
    bool ask(const platform::URLRequest& request, platform::NavigationType type)
    {
        auto events = m_events.lock();
        return !events || events->SDKCoreAdViewShouldStartLoadWithRequestNavigationType(request, type);
    }

    std::weak_ptr<DVASDKCoreAdViewEvents> m_events;
    std::unique_ptr<platform::WebView> m_webView;
    std::vector<std::string>& m_navigationsLeft;
    TestDMSGAdView m_DMSGAdView;
};

} // namespace

// Records the class key, builds the web view, and returns null when no web view can be made.
std::unique_ptr<DVASDKCoreAdView>
DVASDKCoreTestAdViewMaker::makeSDKCoreAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events,
                                             const PlatformWebViewFactory& factory,
                                             const std::optional<std::string>& webViewClassKey)
{
    // The key is recorded even when no web view gets made.
    webViewClassKeys.push_back(webViewClassKey);
    auto webView = factory ? factory() : platform::WebView::create();
    // A factory that returns no web view yields no ad view; DVASDKCoreWebView::loadPage then marks
    // the page Failed.
    if (!webView)
        return nullptr;
    return std::make_unique<TestAdView>(std::move(events), std::move(webView), navigationsLeftToTheDelegate);
}

void DVASDKCoreTestAdViewEnvironment::SetUp()
{
    // The scoped registration is set up before the maker is registered, and TearDown's reset ends
    // it.
    m_registration.emplace();
    DVARegisterSDKCoreAdViewMaker(std::make_shared<DVASDKCoreTestAdViewMaker>());
}

void DVASDKCoreTestAdViewEnvironment::TearDown()
{
    m_registration.reset();
}

} // namespace ads
