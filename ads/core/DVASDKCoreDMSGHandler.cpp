#include "ads/core/DVASDKCoreDMSGHandler.h"

#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// The page's own decisions arrive as text ("true", "1"); anything else is false.
bool isTrue(const std::optional<std::string>& text)
{
    return text && platform::Value(*text).boolValue();
}

} // namespace

DVASDKCoreDMSGHandler::DVASDKCoreDMSGHandler() = default;

void DVASDKCoreDMSGHandler::setDelegate(std::weak_ptr<DVASDKCoreDMSGHandlerDelegate> delegate)
{
    platform::MutexLocker lock(m_mutex);
    m_delegate = std::move(delegate);
}

void DVASDKCoreDMSGHandler::setSDKCoreWebView(std::weak_ptr<DVASDKCoreWebView> webView)
{
    platform::MutexLocker lock(m_mutex);
    m_webView = std::move(webView);
}

void DVASDKCoreDMSGHandler::setApplication(std::shared_ptr<DVAApplication> application)
{
    platform::MutexLocker lock(m_mutex);
    m_application = std::move(application);
}

std::shared_ptr<DVAApplication> DVASDKCoreDMSGHandler::application() const
{
    {
        platform::MutexLocker lock(m_mutex);
        if (m_application)
            return m_application;
    }
    return DVAApplication::sharedInstance().shared_from_this();
}

bool DVASDKCoreDMSGHandler::handleNotification(const DVANotification& notification)
{
    MAIN_THREAD_ONLY();
    const std::string& name = notification.name();
    std::shared_ptr<DVASDKCoreDMSGHandlerDelegate> delegate;
    {
        platform::MutexLocker lock(m_mutex);
        delegate = m_delegate.lock();
    }
    if (name == "loadSdkConstants") {
        platform::DispatchQueue::main().async(
            [weakSelf = weak_from_this(), delegate, constants = notification.parameters()] {
                auto self = weakSelf.lock();
                if (self && delegate)
                    delegate->SDKCoreDMSGHandlerDidLoadSDKConstants(*self, constants);
            });
        return true;
    }
    if (name == "result") {
        if (auto requestID = notification.parameter("request_id"); requestID && delegate)
            delegate->SDKCoreDMSGHandlerDidReceiveResultAction(*this, *requestID, notification.parameters());
        return true;
    }
    if (name == "appSettingsFetched") {
        handleAppSettingsFetched(notification);
        return true;
    }
    if (name == "fetchHttpRequest") {
        handleFetchHttpRequest(notification);
        return true;
    }
    // FIXME: The ad road's messages (loadAdURL, loadAd, invalidRequest), the page's saved state, its
    // resource cache and its refresh pauses come with the slot and the caches.
    return false;
}

void DVASDKCoreDMSGHandler::handleAppSettingsFetched(const DVANotification& notification)
{
    // Every answer that is not kept says why, so a server sending bad settings shows in the log.
    auto refuse = [](std::string_view reason) { DVALogWithLevel(1, "App settings refused: %@", {reason}); };
    if (!isTrue(notification.parameter("isSuccessful"))) {
        refuse(notification.parameter("errorMessage").value_or("the fetch failed"));
        return;
    }
    if (auto errorMessage = notification.parameter("errorMessage")) {
        DVALogWithLevel(1, "%@", {*errorMessage});
        return;
    }
    auto json = notification.parameter("appSettingsJson");
    if (!json) {
        refuse("the answer is missing");
        return;
    }
    // Kept in the settings file and read at every launch, so an oversize answer is never taken.
    if (json->size() > DVAMaximumResponseSize()) {
        refuse(DVAFormat("the answer has %@ bytes, more than the %@ allowed",
                         {std::to_string(json->size()), std::to_string(DVAMaximumResponseSize())}));
        return;
    }
    auto decoded = dva_decodedJSONObject(*json);
    if (decoded.isError() || !decoded->asDictionary()) {
        refuse(decoded.isError() ? decoded.error().localizedDescription()
                                 : "the answer is not a JSON object");
        return;
    }
    platform::Dictionary settings = *decoded->asDictionary();
    const auto* status = settings.get("status");
    if (!status || !status->isNumber() || status->doubleValue() != 1) {
        refuse("the answer's status is not 1");
        return;
    }
    settings.remove("status");
    settings.set("app_config_last_refresh_timestamp",
                 platform::Date{platform::Clock::current().wallTimeSeconds()});
    settings.set("app_config_refreshed_since_app_start", true);
    application()->configuration()->addEntriesFromDictionaryPriority(settings,
                                                                     DVAConfiguration::kDVAServerPriority);
}

void DVASDKCoreDMSGHandler::handleFetchHttpRequest(const DVANotification& notification)
{
    auto decoded = dva_decodedJSONObject(notification.parameter("http_request").value_or(""));
    if (decoded.isError() || !decoded->asDictionary()) {
        std::string reason =
            decoded.isError() ? decoded.error().localizedDescription() : "Not a JSON object.";
        replyToFetch("", false, reason, 0, "", {});
        return;
    }
    const auto& request = *decoded->asDictionary();
    std::string requestID = request.valueForKey("http_request_id").stringValue();
    {
        platform::MutexLocker lock(m_mutex);
        if (!m_fetchesInProgress.insert(requestID).second)
            return;
    }
    std::string urlString = request.valueForKey("url").stringValue();
    auto url = platform::URL::parse(urlString);
    // The page fetches from web servers only: a file: or data: URL is as invalid as no URL.
    if (urlString.empty() || url.isError() || !DVAURLIsHTTPOrHTTPS(*url)) {
        {
            platform::MutexLocker lock(m_mutex);
            m_fetchesInProgress.erase(requestID);
        }
        auto error = DVARequestErrorWithDescription(
            kDVAErrorInternalError, DVAFormat("Invalid URL (%@) requested for fetching", {urlString}));
        replyToFetch(requestID, false, error.localizedDescription(), 0, "", {});
        return;
    }
    // Members are read in place: a pointer into a temporary copy would dangle.
    auto member = [&](std::string_view key) {
        static const platform::Value absent;
        const auto* value = request.get(key);
        return value ? value : &absent;
    };
    std::optional<platform::Data> body;
    if (const auto* postBody = member("post_body")->asString())
        body = platform::Data(postBody->begin(), postBody->end());
    std::optional<std::string> contentType;
    if (const auto* type = member("content_type")->asString())
        contentType = *type;
    platform::Dictionary headers;
    if (const auto* headerList = member("headers")->asArray()) {
        for (const auto& header : *headerList) {
            const auto* pair = header.asDictionary();
            if (pair && pair->contains("key") && pair->contains("value"))
                headers.set(pair->valueForKey("key").stringValue(), pair->valueForKey("value").stringValue());
        }
    }
    auto task = platform::URLSession::shared().dataTask(
        DVAURLRequestWithURL(*url, body, headers, contentType),
        [weakSelf = weak_from_this(), requestID](platform::ErrorOr<platform::URLResponseAndData> result) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            {
                platform::MutexLocker lock(self->m_mutex);
                self->m_fetchesInProgress.erase(requestID);
            }
            if (result.isError()) {
                self->replyToFetch(requestID, false, result.error().localizedDescription(), 0, "", {});
                return;
            }
            int status = result->response.statusCode();
            std::string responseBody(result->data.begin(), result->data.end());
            platform::Array responseHeaders;
            for (const auto& [key, value] : result->response.allHeaderFields())
                responseHeaders.push_back(platform::Dictionary{{"key", key}, {"value", value}});
            if (status >= 200 && status <= 299) {
                self->replyToFetch(requestID, true, "", 200, responseBody, responseHeaders);
                return;
            }
            self->replyToFetch(requestID, false, DVARequestErrorFixedText(kDVAErrorNetworkError), status,
                               responseBody, responseHeaders);
        });
    task->resume();
}

void DVASDKCoreDMSGHandler::replyToFetch(const std::string& requestID, bool success,
                                         const std::string& reason, int64_t responseCode,
                                         const std::string& body, const platform::Array& headers)
{
    // The reply travels as JSON text, which cannot carry bytes that are not UTF-8: the page hears that its
    // fetch failed, and why, rather than nothing it could match to its request.
    if (!platform::isValidUtf8(body))
        return replyToFetch(requestID, false, "The response body is not UTF-8 text.", responseCode, "", {});
    platform::Dictionary reply{
        {"success", success ? "true" : "false"},
        {"response", platform::Dictionary{{"response_code", responseCode},
                                          {"body", body},
                                          {"http_request_id", requestID},
                                          {"headers", headers}}},
    };
    if (!success)
        reply.set("reason", reason);
    // The reply is JSON data for the page (U+2028 and U+2029 escaped), never spliced script text.
    auto json = DVAJSONStringFromObject(reply, platform::JsonStyle::Compact);
    if (json.isError()) {
        // A header that is not UTF-8: the same failure, told without the parts that cannot be sent.
        if (!body.empty() || !headers.empty())
            return replyToFetch(requestID, false, json.error().localizedDescription(), responseCode, "", {});
        DVALogWithLevel(1, "Fetch %@ failed and could not be answered: %@",
                        {requestID, json.error().localizedDescription()});
        return;
    }
    if (!success)
        DVALogWithLevel(1, "Fetch %@ failed: %@", {requestID, reason});
    std::shared_ptr<DVASDKCoreWebView> webView;
    {
        platform::MutexLocker lock(m_mutex);
        webView = m_webView.lock();
    }
    if (webView)
        webView->enqueueJavaScriptCommand("ZEVA_ReceiveMessage('fetchHttpRequestCompleted', " + *json + ")");
}

} // namespace ads
