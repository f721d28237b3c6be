#include "ads/telemetry/DVAWebViewPinger.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/AdvertisingIdentifier.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace ads {

namespace {

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// Schemes compare without case, but not every loader knows it: "HTTP:" is sent as "http:".
platform::URL withLowerCaseScheme(const platform::URL& url)
{
    std::string text = url.absoluteString();
    auto colon = text.find(':');
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    auto lowered = platform::URL::parse(text);
    return lowered.isError() ? url : lowered.releaseValue();
}

} // namespace

std::optional<platform::URL> DVAPingableURL(const std::string& urlString)
{
    if (urlString.empty())
        return std::nullopt;
    auto url = platform::URL::parse(urlString);
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(*url))
        return std::nullopt;
    return url.releaseValue();
}

bool DVAWebViewPinger::isAvailable()
{
    return DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(9, 0, 0);
}

std::unique_ptr<platform::WebView> DVAWebViewPinger::makeWebView()
{
    // Scripts stay off: a ping is a request, never a page to run. The view's data store is its own and
    // in memory only, so no other page's cookies reach a ping's server. Its page is never seen, so its
    // web process need not set up GPU compositing.
    platform::WebViewConfiguration configuration;
    configuration.javaScriptEnabled = false;
    configuration.gpuCompositing = false;
    auto webView = platform::WebView::create(configuration);
    if (webView)
        webView->setFrame(platform::Rect(0, 0, 1, 1));
    return webView;
}

std::unique_ptr<DVAWebViewPinger> DVAWebViewPinger::create()
{
    MAIN_THREAD_ONLY();
    if (!isAvailable())
        return nullptr;
    auto webView = makeWebView();
    if (!webView)
        return nullptr;
    auto pinger = std::make_unique<DVAWebViewPinger>(PrivateTag{}, std::move(webView));
    pinger->m_webView->setDelegate(platform::makeWeakPtr(*pinger));
    return pinger;
}

DVAWebViewPinger::DVAWebViewPinger(PrivateTag, std::unique_ptr<platform::WebView> webView)
    : m_webView(std::move(webView))
{
}

DVAWebViewPinger::~DVAWebViewPinger()
{
    // Pings still queued are answered, so nobody who waits for them waits for ever.
    auto pending = std::exchange(m_webViewPingQueue, {});
    if (m_webView)
        m_webView->setDelegate(nullptr);
    for (auto& ping : pending)
        ping.completionBlock(false);
}

void DVAWebViewPinger::pingURLString(const std::string& urlString,
                                     std::shared_ptr<platform::DispatchQueue> queue, Completion completion)
{
    MAIN_THREAD_ONLY();
    Completion finish = [queue = std::move(queue), completion = std::move(completion)](bool success) {
        if (queue && completion)
            queue->async([completion, success] { completion(success); });
    };
    auto url = DVAPingableURL(urlString);
    if (!url)
        return finish(false);
    if (m_webViewPingQueue.size() >= kMaximumQueuedPings) {
        DVALogWithLevel(1, "Too many pings are waiting for the web view; dropping %@.", {urlString});
        return finish(false);
    }
    m_webViewPingQueue.push_back(
        {withLowerCaseScheme(*url), std::move(finish),
         DVACreateNetworkLoggerComponents(std::nullopt, platform::AdvertisingIdentifier::makeUUIDString())});
    if (m_webViewPingQueue.size() == 1)
        sendNextPing();
}

void DVAWebViewPinger::sendNextPing()
{
    if (m_webViewPingQueue.empty())
        return releaseWebViewWhenIdle();
    if (!m_webView) {
        m_webView = makeWebView();
        if (!m_webView)
            return loadFinishedWithError(
                platform::Error("DVAWebViewPinger", 0, "No web view could be made for the ping"));
        m_webView->setDelegate(platform::makeWeakPtr(*this));
    }
    const auto& ping = m_webViewPingQueue.front();
    ++m_pingSequence;
    platform::URLRequest request(ping.URL, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(request, ping.logComponents,
                                                                       DVARequestOnly::No);
    // An answer that never comes (a hung server, or an answer the engine reports nothing about) must
    // not hold up every ping behind it.
    platform::DispatchQueue::main().asyncAfter(
        kPingTimeout, [self = platform::makeWeakPtr(*this), sequence = m_pingSequence, url = ping.URL] {
            if (self && self->m_pingSequence == sequence && !self->m_webViewPingQueue.empty())
                self->loadFinishedWithError(platform::makeURLError(platform::URLErrorCode::TimedOut, &url));
        });
    m_webView->loadRequest(request);
}

void DVAWebViewPinger::releaseWebViewWhenIdle()
{
    // A page process stays with the view, and most of the time no ping waits: the view goes after a
    // quiet spell and the next ping makes another.
    platform::DispatchQueue::main().asyncAfter(
        kIdleWebViewLifetime, [self = platform::makeWeakPtr(*this), sequence = m_pingSequence] {
            if (!self || self->m_pingSequence != sequence || !self->m_webViewPingQueue.empty() ||
                !self->m_webView)
                return;
            self->m_webView->setDelegate(nullptr);
            self->m_webView.reset();
        });
}

bool DVAWebViewPinger::isHeadPingDocument(const platform::ResourceLoad& load) const
{
    if (m_webViewPingQueue.empty() || load.type != "document")
        return false;
    // A late report of an earlier ping's page is not this ping's answer.
    const auto& url = m_webViewPingQueue.front().URL;
    return load.url == url || std::ranges::find(load.redirects, url) != load.redirects.end();
}

void DVAWebViewPinger::webViewDidObserveResourceLoad(platform::WebView&, const platform::ResourceLoad& load)
{
    // A report without a status tells of no answer: the engine may still report the answer, or the
    // load's failure, afterwards.
    if (!isHeadPingDocument(load) || load.statusCode == 0)
        return;
    // The answer is all a ping needs: the body is of no interest, so the load stops here.
    if (isSuccessStatus(load.statusCode))
        loadFinishedWithError(std::nullopt);
    else
        loadFinishedWithError(
            platform::Error("DVAWebViewPinger", load.statusCode, "The ping was not answered with success"));
}

void DVAWebViewPinger::webViewDidFinishLoad(platform::WebView&)
{
    // Decided by the document's answer, which an engine may report after the load finished.
}

void DVAWebViewPinger::webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error)
{
    // The pinger's own stops cancel loads whose ping has already been answered.
    if (platform::isURLError(error, platform::URLErrorCode::Cancelled))
        return;
    loadFinishedWithError(error);
}

void DVAWebViewPinger::webViewProcessDidTerminate(platform::WebView&)
{
    // The page's process is gone, and with it any answer: the next load starts a new one.
    loadFinishedWithError(
        platform::makeURLError(platform::URLErrorCode::NetworkConnectionLost,
                               m_webViewPingQueue.empty() ? nullptr : &m_webViewPingQueue.front().URL));
}

void DVAWebViewPinger::loadFinishedWithError(const std::optional<platform::Error>& error)
{
    if (m_webViewPingQueue.empty())
        return;
    auto ping = std::move(m_webViewPingQueue.front());
    m_webViewPingQueue.pop_front();
    // No later event of this load may answer the next ping.
    ++m_pingSequence;
    auto self = platform::makeWeakPtr(*this);
    if (m_webView)
        m_webView->stopLoading();
    if (error)
        DVANetworkLogger::sharedInstance().logNetworkErrorComponents(*error, ping.logComponents);
    ping.completionBlock(!error);
    if (self)
        sendNextPing();
}

} // namespace ads
