/*
 * Serves banners whose HTML arrives in the mediation entry's credentials. getBannerWithSize checks
 * the credentials, places a new web view in the application's placeholder view, loads the HTML and
 * starts a repeating timer whose ticks ask a DVAMWebViewRenderedChecker about the view. Answers
 * come back through webViewIsRendered, which hands the view to the connector on the first rendered
 * answer or stops checking after the limit. Navigations pass through
 * webViewShouldStartLoadWithRequest, where a passback ends the attempt as a no-fill. clearWebView
 * undoes all of this before each request and in the destructor.
 */
#include "ads/mediation/DVAMAdapterHTML.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/mediation/DVAMAdNetworkConnector.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"
#include "platform/web/WebView.h"

#include <chrono>

namespace ads {

namespace {

// One rendering check every 200 ms, so with the limit of 100 checks a blank page is watched for
// about twenty seconds.
constexpr std::chrono::milliseconds kCheckRenderingInterval{200};

// Drops at most one trailing slash: "/back/" becomes "/back", "/back//" becomes "/back/", and an
// empty path stays empty.
std::string strippingTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Paths match when they differ only by one trailing slash, so "/back" matches "/back/" but not
// "/back/more".
bool isPathEquivalentToPath(const std::string& first, const std::string& second)
{
    return strippingTrailingSlash(first) == strippingTrailingSlash(second);
}

} // namespace

DVAMAdapterClass DVAMAdapterHTML::adapterClass()
{
    return {.name = kClassName,
            .adapterVersion = "1.1",
            .makeAdapter =
                [](std::weak_ptr<DVAMAdNetworkConnector> connector) -> std::unique_ptr<DVAMAdNetworkAdapter> {
                return std::make_unique<DVAMAdapterHTML>(std::move(connector));
            }};
}

DVAMAdapterHTML::DVAMAdapterHTML(std::weak_ptr<DVAMAdNetworkConnector> connector)
    : m_connector(std::move(connector))
{
}

DVAMAdapterHTML::~DVAMAdapterHTML()
{
    m_connector.reset();
    // A web view still in the placeholder is taken out of it. One already handed over stays where
    // the connector put it and only loses this adapter as its delegate.
    clearWebView();
}

void DVAMAdapterHTML::failWithCodeText(int64_t code, const std::string& text)
{
    // With the connector gone, the failure is dropped without a report.
    if (auto connector = m_connector.lock())
        connector->adapterDidFailAd(*this, DVAErrorWithDomainCodeDescription(kDVAErrorDomain, code, text));
}

void DVAMAdapterHTML::getBannerWithSize(const DVAAdSize& adSize)
{
    MAIN_THREAD_ONLY();
    // Each request starts over: any earlier web view, timer, checker and passback URL are dropped.
    clearWebView();
    auto connector = m_connector.lock();
    // With no connector or no credentials, html stays null and the request ends below as missing
    // HTML.
    auto credentials = connector ? connector->credentials() : std::nullopt;
    const auto* html = credentials ? credentials->getString("adxtym_html") : nullptr;
    // The passback is checked before the HTML, so a bad passback fails the request even when HTML
    // is present. A passback that is not a string goes on as an error value and is reported as
    // invalid, the same as an unparsable one.
    if (credentials && credentials->contains("adxtym_passback_url")) {
        const auto* passback = credentials->getString("adxtym_passback_url");
        if (passback && passback->empty())
            return failWithCodeText(2, "Empty passback URL in TYM response.");
        auto url = passback ? platform::URL::parse(*passback)
                            : platform::ErrorOr<platform::URL>(platform::Error("", 0, ""));
        if (url.isError())
            return failWithCodeText(2, "Invalid passback URL in TYM response.");
        m_passbackURL = url.releaseValue();
    }
    if (!html || html->empty())
        return failWithCodeText(2, "Missing HTML in TYM response.");
    // A web view is made only once every credential check has passed, so each failure above leaves
    // none.
    createWebViewWithSize(adSize);
    m_webView->loadHTMLString(*html, platform::URL::parse(kBaseURL).value());
    startRenderingTimer();
}

void DVAMAdapterHTML::createWebViewWithSize(const DVAAdSize& adSize)
{
    platform::WebViewConfiguration configuration;
    configuration.allowsInlineMediaPlayback = true;
    configuration.mediaPlaybackRequiresUserAction = true;
    configuration.scalesPageToFit = false;
    auto webView = platform::WebView::create(configuration);
    webView->setFrame({{0, 0}, DVAResolveAdSizeToCGSize(adSize)});
    webView->setClipsToBounds(true);
    webView->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                                 platform::AutoresizingMask::FlexibleHeight);
    webView->setOpaque(false);
    webView->setBackgroundColor(platform::Color::clearColor());
    webView->setDelegate(this);
    // The placeholder view now owns the web view and the adapter keeps only a weak pointer.
    // m_ownsWebView marks that the adapter may still remove it.
    m_webView = &DVAApplication::sharedInstance().placeholderView().addSubview(std::move(webView));
    m_ownsWebView = true;
}

void DVAMAdapterHTML::getInterstitial()
{
    failWithCodeText(0, "Interstitials not supported.");
}

void DVAMAdapterHTML::presentInterstitialFromRootViewController(platform::ViewController&)
{
    failWithCodeText(0, "Interstitials not supported.");
}

void DVAMAdapterHTML::stopBeingDelegate()
{
    if (auto* webView = m_webView.get())
        webView->setDelegate(nullptr);
    stopRenderingTimer();
}

void DVAMAdapterHTML::clearWebView()
{
    stopBeingDelegate();
    // Only a view still in the placeholder is removed; a view already handed over is left in
    // place.
    if (auto* webView = m_webView.get(); webView && m_ownsWebView)
        webView->removeFromSuperview();
    m_ownsWebView = false;
    m_webView = nullptr;
    m_passbackURL.reset();
}

void DVAMAdapterHTML::startRenderingTimer()
{
    MAIN_THREAD_ONLY();
    stopRenderingTimer();
    // The timer captures the checker weakly, so once stopRenderingTimer releases it, any tick
    // still pending finds nothing and does nothing.
    m_webViewRenderedChecker = std::make_shared<DVAMWebViewRenderedChecker>(m_webView, this);
    std::weak_ptr<DVAMWebViewRenderedChecker> checker = m_webViewRenderedChecker;
    m_checkRenderingTimer = platform::Timer::scheduled(kCheckRenderingInterval, platform::Repeats::Yes,
                                                       [checker](platform::Timer&) {
                                                           if (auto alive = checker.lock())
                                                               alive->checkIsContentRenderedInWebView();
                                                       });
}

void DVAMAdapterHTML::stopRenderingTimer()
{
    MAIN_THREAD_ONLY();
    // The members are emptied and the checker is detached, since a running tick may still hold the
    // checker while this is called from inside webViewIsRendered.
    if (auto checker = std::move(m_webViewRenderedChecker)) {
        checker->setWebView(nullptr);
        checker->setDelegate(nullptr);
    }
    if (auto timer = std::move(m_checkRenderingTimer))
        timer->invalidate();
}

void DVAMAdapterHTML::webViewIsRendered(platform::WebView& webView, bool rendered)
{
    // Answers about any other web view, such as one from an earlier request, are ignored.
    if (&webView != m_webView.get())
        return;
    // Counted over the adapter's life: a new banner request does not start the count again.
    ++m_checkRenderingCount;
    // Checking stops on the first rendered answer or when the count passes 100, so at most 101
    // checks run.
    if (m_checkRenderingCount > kMaximumRenderingChecks || rendered)
        stopRenderingTimer();
    if (!rendered || !m_ownsWebView)
        return;
    // Cleared before the removal so that clearWebView later leaves the handed-over view alone;
    // m_webView still tracks it weakly.
    m_ownsWebView = false;
    auto shown = webView.removeFromSuperview();
    if (auto connector = m_connector.lock())
        connector->adapterDidReceiveAdView(*this, std::move(shown));
}

bool DVAMAdapterHTML::webViewShouldStartLoadWithRequest(platform::WebView& webView,
                                                        const platform::NavigationAction& action)
{
    if (&webView != m_webView.get())
        return false;
    const auto& url = action.request.url();
    if (isPassbackRequest(url)) {
        // A passback stops the checking and reports a no-fill (code 1); the navigation itself is
        // refused.
        stopRenderingTimer();
        failWithCodeText(1, "Ad network returned no ad.");
        return false;
    }
    // The server's HTML may go to the web and to blank pages, never to files, scripts or apps.
    return DVAURLIsHTTPOrHTTPS(url) || DVAURLHasScheme(url, "about");
}

bool DVAMAdapterHTML::isPassbackRequest(const platform::URL& url) const
{
    if (DVAURLHasScheme(url, "passback"))
        return true;
    return m_passbackURL && url.host() == m_passbackURL->host() &&
           isPathEquivalentToPath(url.path(), m_passbackURL->path());
}

} // namespace ads
