/*
 * Implements the ad-load URL protocol. canHandle finds the ad view for a request in the ad URL
 * stash, records the request there, and takes it when the network logger is on, when it is an
 * MRAID script the interceptor redirects, or when the stash's own rule asks for interception.
 * startLoading either answers an MRAID request at once with the SDK's script, or runs a marked
 * copy of the request as a task on the shared session. A Forwarder relays the task's redirect,
 * response, data and completion to the loading system's client, the stash and the logger. The Load
 * returned for a task cancels that task when it is destroyed.
 */
#include "ads/display/DVAURLProtocol.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/AdvertisingIdentifier.h"

#include <atomic>

namespace ads {

namespace {

// Sent with the synthesised MRAID response so neither the loading system nor the page keeps the
// script.
constexpr const char* kNoStoreCacheControl = "no-store, no-cache, private, max-age=0";

// The SDK's MRAID implementation for the ad view's kind, when the request asks for "mraid.js".
std::optional<platform::SharedString> MRAIDImplementationForRequest(DVAAdView* adView,
                                                                    const platform::URLRequest& request)
{
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    // No answer without an ad view, while the interceptor cannot redirect, or for a URL it does
    // not redirect.
    if (!adView || !interceptor.canRedirect() || !interceptor.shouldRedirectRequest(request.url()))
        return std::nullopt;
    // The implementation's address for this ad view's web view; when there is none, the request
    // goes to the network like any other.
    auto address = adView->MRAIDJavaScriptURLStringForWebView(adView->webView());
    if (!address)
        return std::nullopt;
    return interceptor.implementationScriptForURLString(*address);
}

// One intercepted load: what comes back is passed to the loading system's client, recorded in the
// stash and logged. Every record goes under the request the protocol was given, not the marked copy.
class Forwarder final : public platform::URLSessionTaskDelegate {
public:
    // Shared by the task's delegate slot and its completion block, which both hold it, so it lives
    // as long as the task can still call it.
    Forwarder(platform::URLRequest request, platform::Array components, platform::URLProtocolClient client)
        : m_request(std::move(request)), m_components(std::move(components)), m_client(std::move(client))
    {
    }

    // The implementation script stands in for the network's answer.
    void answerWithScript(const std::string& script)
    {
        // Status 200 under the requested URL itself, so the page sees its own "mraid.js" answered.
        platform::HTTPURLResponse response(
            m_request.url(), 200,
            {{"Content-Type", "text/javascript; charset=utf-8"}, {"Cache-Control", kNoStoreCacheControl}});
        // The same order as a network load (response, data, finish), so the stash and the logger
        // record it like any other.
        receiveResponse(response);
        receiveData(platform::Data(script.begin(), script.end()));
        finish();
    }

    std::optional<platform::URLRequest>
    urlSessionTaskWillPerformHTTPRedirection(platform::URLSessionDataTask&,
                                             const platform::HTTPURLResponse& redirectResponse,
                                             platform::URLRequest newRequest) override
    {
        // The redirect response is logged with the same components as a final one.
        DVANetworkLogger::sharedInstance().logResponseHeaderComponents(redirectResponse, m_components);
        // The loading system starts the new request afresh, and may bring it back here.
        newRequest.removeProtocolProperty(DVAURLProtocol::kHandledRequestKey);
        // Returning nullopt below means the task does not follow the redirect; the client is
        // handed the new request instead.
        m_client.wasRedirectedToRequest(std::move(newRequest), redirectResponse);
        DVAAdURLStash::sharedInstance().adViewRequestWillReceiveResponse(nullptr, m_request,
                                                                         redirectResponse);
        // Makes complete() silent, so the client gets no finish or failure for a load it has
        // already been redirected away from.
        m_redirected = true;
        return std::nullopt;
    }
    void urlSessionDataTaskDidReceiveResponse(platform::URLSessionDataTask&,
                                              const platform::HTTPURLResponse& response) override
    {
        receiveResponse(response);
    }
    void urlSessionDataTaskDidReceiveData(platform::URLSessionDataTask&,
                                          std::span<const std::uint8_t> bytes) override
    {
        // The bytes are copied into Data before being passed on.
        receiveData(platform::Data(bytes.begin(), bytes.end()));
    }

    void complete(platform::ErrorOr<platform::URLResponseAndData> result)
    {
        if (m_redirected)
            return;
        // Logged before releaseError moves the error out to the client.
        if (result.isError()) {
            DVANetworkLogger::sharedInstance().logNetworkErrorComponents(result.error(), m_components);
            m_client.didFailWithError(result.releaseError());
            return;
        }
        // The response and data already went through the delegate calls, so the result's own
        // response and data are not used here.
        finish();
    }

private:
    void receiveResponse(const platform::HTTPURLResponse& response)
    {
        // The stash and the logger see the response before the client does.
        DVAAdURLStash::sharedInstance().adViewRequestWillReceiveResponse(nullptr, m_request, response);
        DVANetworkLogger::sharedInstance().logResponseHeaderComponents(response, m_components);
        m_client.didReceiveResponse(response);
    }
    void receiveData(const platform::Data& data)
    {
        m_client.didLoadData(data);
        // The stash appends each block, building the body that finish() later logs.
        DVAAdURLStash::sharedInstance().adViewRequestDidReceiveData(nullptr, m_request, data);
    }
    void finish()
    {
        // The logger gets the body only if the stash collected one; the client is told the load
        // finished either way.
        if (auto body = DVAAdURLStash::sharedInstance().responseBodyForRequest(m_request))
            DVANetworkLogger::sharedInstance().logResponseBodyWithContentComponents(*body, false,
                                                                                    m_components);
        m_client.didFinishLoading();
    }

    const platform::URLRequest m_request;
    const platform::Array m_components;
    const platform::URLProtocolClient m_client;
    bool m_redirected{false};
};

class Load final : public platform::URLProtocolLoad {
public:
    explicit Load(std::shared_ptr<platform::URLSessionDataTask> task) : m_task(std::move(task)) {}
    // Dropping the Load cancels the task, so a load the loading system abandons stops its network
    // request too.
    ~Load() override { m_task->cancel(); }

private:
    std::shared_ptr<platform::URLSessionDataTask> m_task;
};

} // namespace

bool DVAURLProtocol::canHandle(const platform::URLRequest& request) const
{
    MAIN_THREAD_ONLY();
    // A marked request is the protocol's own load; refusing it keeps the protocol from taking its
    // loads again.
    if (request.protocolProperty(kHandledRequestKey))
        return false;
    auto& stash = DVAAdURLStash::sharedInstance();
    auto* adView = stash.adViewForURLRequest(request);
    // Only loads the stash ties to an ad view are considered at all.
    if (!adView)
        return false;
    // Asked again about one request, the stash records it again; its collection merges the two.
    stash.adViewWillLoadURLRequest(nullptr, request);
    // With the network logger on, every load of an ad's page is taken.
    if (DVANetworkLogger::sharedInstance().isEnabled())
        return true;
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    if (interceptor.canRedirect() && interceptor.shouldRedirectRequest(request.url()))
        return true;
    // Otherwise the stash's own rule decides; the tests show it following the ad's safe-browsing
    // settings.
    return stash.shouldInterceptRequest(request);
}

std::unique_ptr<platform::URLProtocolLoad> DVAURLProtocol::startLoading(const platform::URLRequest& request,
                                                                        platform::URLProtocolClient client)
{
    MAIN_THREAD_ONLY();
    auto* adView = DVAAdURLStash::sharedInstance().adViewForURLRequest(request);
    // Only the marked copy goes to the network; the unmarked original keys everything the stash
    // and the client are told.
    platform::URLRequest marked = request;
    marked.setProtocolProperty(kHandledRequestKey, true);
    // The ad's request identifier when the ad view has an ad, else none; the components pair it
    // with a UUID string made for this load.
    auto adRequestIdentifier = adView && adView->ad() ? adView->ad()->requestIdentifier() : std::nullopt;
    auto components = DVACreateNetworkLoggerComponents(adRequestIdentifier,
                                                       platform::AdvertisingIdentifier::makeUUIDString());
    // Logged before either path, so MRAID answers are logged too.
    DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(marked, components,
                                                                       DVARequestOnly::No);
    auto forwarder = std::make_shared<Forwarder>(request, std::move(components), std::move(client));
    if (auto script = MRAIDImplementationForRequest(adView, request)) {
        forwarder->answerWithScript(*script);
        // Answered synchronously, so there is no task to cancel and no Load to return.
        return nullptr;
    }
    auto task = platform::URLSession::shared().dataTask(
        std::move(marked), [forwarder](platform::ErrorOr<platform::URLResponseAndData> result) {
            forwarder->complete(std::move(result));
        });
    // The delegate gets the redirect, the response and each block of data; the completion block
    // gets the end.
    task->setDelegate(forwarder);
    // The body goes to the client block by block; the task need not keep it too.
    task->setKeepsReceivedData(false);
    task->resume();
    // The Load owns the task, so dropping it cancels the task.
    return std::make_unique<Load>(std::move(task));
}

void DVARegisterURLProtocol()
{
    static std::atomic<bool> s_registered{false};
    // exchange tests and sets in one atomic step, so even concurrent first calls register only one
    // protocol.
    if (s_registered.exchange(true))
        return;
    platform::URLProtocol::registerProtocol(std::make_shared<DVAURLProtocol>());
}

} // namespace ads
