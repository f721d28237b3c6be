#include "ads/telemetry/DVAWebViewPinger.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVANetworkLogger.h"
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

std::unique_ptr<DVAWebViewPinger> DVAWebViewPinger::create()
{
    MAIN_THREAD_ONLY();
    if (!isAvailable())
        return nullptr;
    // Scripts stay off: a ping is a request, never a page to run. The session keeps nothing, so one
    // ping's cookies never reach another's server.
    platform::WebViewConfiguration configuration;
    configuration.javaScriptEnabled = false;
    configuration.nonPersistentDataStore = true;
    auto webView = platform::WebView::create(configuration);
    if (!webView)
        return nullptr;
    webView->setFrame(platform::Rect(0, 0, 1, 1));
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
    m_webViewPingQueue.push_back(
        {withLowerCaseScheme(*url), std::move(finish),
         DVACreateNetworkLoggerComponents(std::nullopt, platform::AdvertisingIdentifier::makeUUIDString())});
    if (m_webViewPingQueue.size() == 1)
        sendNextPing();
}

void DVAWebViewPinger::sendNextPing()
{
    if (m_webViewPingQueue.empty())
        return;
    const auto& ping = m_webViewPingQueue.front();
    m_documentStatus.reset();
    platform::URLRequest request(ping.URL, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(request, ping.logComponents,
                                                                       DVARequestOnly::No);
    m_webView->loadRequest(request);
}

void DVAWebViewPinger::webViewDidObserveResourceLoad(platform::WebView&, const platform::ResourceLoad& load)
{
    if (m_webViewPingQueue.empty() || load.type != "document")
        return;
    m_documentStatus = load.statusCode;
}

void DVAWebViewPinger::webViewDidFinishLoad(platform::WebView&)
{
    if (m_documentStatus && isSuccessStatus(*m_documentStatus))
        return loadFinishedWithError(std::nullopt);
    loadFinishedWithError(platform::Error("DVAWebViewPinger", m_documentStatus.value_or(0),
                                          "The ping's answer was not a success"));
}

void DVAWebViewPinger::webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error)
{
    // A load that fails after a valid answer (the body cut off) still delivered the ping.
    if (m_documentStatus && isSuccessStatus(*m_documentStatus))
        return loadFinishedWithError(std::nullopt);
    loadFinishedWithError(error);
}

void DVAWebViewPinger::loadFinishedWithError(const std::optional<platform::Error>& error)
{
    if (m_webViewPingQueue.empty())
        return;
    auto ping = std::move(m_webViewPingQueue.front());
    m_webViewPingQueue.pop_front();
    if (error)
        DVANetworkLogger::sharedInstance().logNetworkErrorComponents(*error, ping.logComponents);
    auto self = platform::makeWeakPtr(*this);
    ping.completionBlock(!error);
    if (self)
        sendNextPing();
}

} // namespace ads
