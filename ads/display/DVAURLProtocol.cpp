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

constexpr const char* kNoStoreCacheControl = "no-store, no-cache, private, max-age=0";

// The SDK's MRAID implementation for the ad view's kind, when the request asks for "mraid.js".
std::optional<std::string> MRAIDImplementationForRequest(DVAAdView* adView,
                                                         const platform::URLRequest& request)
{
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    if (!adView || !interceptor.canRedirect() || !interceptor.shouldRedirectRequest(request.url()))
        return std::nullopt;
    auto address = adView->MRAIDJavaScriptURLStringForWebView(adView->webView());
    if (!address)
        return std::nullopt;
    return interceptor.implementationScriptForURLString(*address);
}

// Answers under the requested URL, so the page sees its own request succeed.
void answerWithScript(const platform::URLRequest& request, const std::string& script,
                      const platform::URLProtocolClient& client)
{
    platform::HTTPURLResponse response(
        request.url(), 200,
        {{"Content-Type", "text/javascript; charset=utf-8"}, {"Cache-Control", kNoStoreCacheControl}});
    platform::Data body(script.begin(), script.end());
    auto& stash = DVAAdURLStash::sharedInstance();
    stash.adViewRequestWillReceiveResponse(nullptr, request, response);
    client.didReceiveResponse(response);
    client.didLoadData(body);
    stash.adViewRequestDidReceiveData(nullptr, request, body);
    client.didFinishLoading();
}

class Load final : public platform::URLProtocolLoad {
public:
    explicit Load(std::shared_ptr<platform::URLSessionDataTask> task) : m_task(std::move(task)) {}
    ~Load() override { m_task->cancel(); }

private:
    std::shared_ptr<platform::URLSessionDataTask> m_task;
};

} // namespace

bool DVAURLProtocol::canHandle(const platform::URLRequest& request) const
{
    MAIN_THREAD_ONLY();
    if (request.protocolProperty(kHandledRequestKey))
        return false;
    auto& stash = DVAAdURLStash::sharedInstance();
    auto* adView = stash.adViewForURLRequest(request);
    if (!adView)
        return false;
    // Asked again about one request, the stash records it again; its collection merges the two.
    stash.adViewWillLoadURLRequest(nullptr, request);
    if (DVANetworkLogger::sharedInstance().isEnabled())
        return true;
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    if (interceptor.canRedirect() && interceptor.shouldRedirectRequest(request.url()))
        return true;
    return stash.shouldInterceptRequest(request);
}

std::unique_ptr<platform::URLProtocolLoad> DVAURLProtocol::startLoading(const platform::URLRequest& request,
                                                                        platform::URLProtocolClient client)
{
    MAIN_THREAD_ONLY();
    auto* adView = DVAAdURLStash::sharedInstance().adViewForURLRequest(request);
    if (auto script = MRAIDImplementationForRequest(adView, request)) {
        answerWithScript(request, *script, client);
        return nullptr;
    }
    platform::URLRequest marked = request;
    marked.setProtocolProperty(kHandledRequestKey, true);
    auto adRequestIdentifier = adView && adView->ad() ? adView->ad()->requestIdentifier() : std::nullopt;
    auto components = DVACreateNetworkLoggerComponents(adRequestIdentifier,
                                                       platform::AdvertisingIdentifier::makeUUIDString());
    DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(marked, components,
                                                                       DVARequestOnly::No);
    // Every record goes under the request the protocol was given, not the marked copy.
    auto task = platform::URLSession::shared().dataTask(
        marked, [request, components, client](platform::ErrorOr<platform::URLResponseAndData> result) {
            auto& logger = DVANetworkLogger::sharedInstance();
            if (result.isError()) {
                logger.logNetworkErrorComponents(result.error(), components);
                client.didFailWithError(result.releaseError());
                return;
            }
            auto& stash = DVAAdURLStash::sharedInstance();
            const auto& [response, data] = result.value();
            stash.adViewRequestWillReceiveResponse(nullptr, request, response);
            logger.logResponseHeaderComponents(response, components);
            client.didReceiveResponse(response);
            client.didLoadData(data);
            stash.adViewRequestDidReceiveData(nullptr, request, data);
            if (auto body = stash.responseBodyForRequest(request))
                logger.logResponseBodyWithContentComponents(*body, false, components);
            client.didFinishLoading();
        });
    task->resume();
    return std::make_unique<Load>(std::move(task));
}

void DVARegisterURLProtocol()
{
    static std::atomic<bool> s_registered{false};
    if (s_registered.exchange(true))
        return;
    platform::URLProtocol::registerProtocol(std::make_shared<DVAURLProtocol>());
}

} // namespace ads
