/*
 * Loads one ad over an HTTP connection, acting as that connection's delegate, and turns response
 * headers into the ad's settings. A fetch call starts the single load a fetcher may make.
 * Redirects, the cache choice, the finished body or a failure then arrive as connection callbacks,
 * each of which folds headers into the shared ad and marks the connection done. At most one
 * outcome reaches the weakly held delegate, guarded by a notified flag, and every failure report
 * also cancels. The slot classes at the end wrap a fetcher for a slot, keep its delegate bridge
 * alive and cancel when dropped.
 */
#include "ads/loading/DVAAdFetcher.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALocationService.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/AdvertisingIdentifier.h"

#include <cmath>
#include <cstdio>

namespace ads {

namespace {

// Header values the ad keeps as text; the same bound as a creative's.
const std::string* stringHeader(const platform::Dictionary& headers, std::string_view name)
{
    // A header over 4 MiB reads as missing, like an oversize creative.
    const std::string* text = headers.getString(name);
    return text && text->size() <= kDVAAdMaxCreativeLength ? text : nullptr;
}

std::optional<std::string> optionalStringHeader(const platform::Dictionary& headers, std::string_view name)
{
    const std::string* text = stringHeader(headers, name);
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<bool> boolHeader(const platform::Dictionary& headers, std::string_view name)
{
    const std::string* text = stringHeader(headers, name);
    // The text is converted through a platform value, so what counts as true follows that value's
    // rule for strings.
    return text ? std::optional(platform::Value(*text).boolValue()) : std::nullopt;
}

// White-space separated URLs; the ad keeps only the web ones among them.
std::vector<platform::URL> urlListHeader(const platform::Dictionary& headers, std::string_view name)
{
    const std::string* text = stringHeader(headers, name);
    if (!text)
        return {};
    // A list that fails to parse gives no URLs at all, not just the good ones.
    return DVAURLsFromWhitespaceSeparatedString(*text).value_or(std::vector<platform::URL>{});
}

// A string that decodes to a JSON object, else nothing.
std::optional<platform::Dictionary> jsonDictionaryHeader(const platform::Dictionary& headers,
                                                         std::string_view name)
{
    const std::string* text = stringHeader(headers, name);
    if (!text)
        return std::nullopt;
    // Valid JSON that is an array or a scalar is treated like a missing header.
    auto decoded = dva_decodedJSONObject(*text);
    if (decoded.isError() || !decoded->isDictionary())
        return std::nullopt;
    return *decoded->asDictionary();
}

platform::Dictionary lowercasedKeys(const platform::Dictionary& headers)
{
    platform::Dictionary lowered;
    // Names that differ only in case collapse into one key, and the one iterated later wins.
    for (const auto& [name, value] : headers)
        lowered.set(platform::lowercased(name), value);
    return lowered;
}

// Several fields of one name read as one value, as HTTP allows.
platform::Dictionary headerDictionary(const platform::HTTPHeaderFields& fields)
{
    platform::Dictionary headers;
    for (const auto& [name, value] : fields) {
        const platform::Value* earlier = headers.get(name);
        // For example, two fields x-a: 1 and x-a: 2 become the single value "1, 2". Names are
        // matched as written here, before lowercasing.
        headers.set(name, earlier ? earlier->stringValue() + ", " + value : value);
    }
    return headers;
}

platform::Error errorForHTTPStatus(int64_t status)
{
    // The mapping is: 400 to invalid request, -1 to invalid response, anything else below 400
    // (such as 0 or a 3xx) to network error, and the rest to server error. For example, 404 gives
    // a server error carrying 404.
    if (status == 400) {
        DVALogger::sharedInstance().logPublicMessage(
            "Server rejected ad parameters. Typically this is because the ad unit ID is incorrect.");
        return DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest);
    }
    if (status == -1)
        return DVARequestErrorWithHTTPStatus(kDVAErrorReceivedInvalidResponse, status, std::nullopt);
    if (status < 400)
        return DVARequestErrorWithHTTPStatus(kDVAErrorNetworkError, status, std::nullopt);
    return DVARequestErrorWithHTTPStatus(kDVAErrorServerError, status, std::nullopt);
}

std::string addressText(const void* object)
{
    char text[32];
    // The address is formatted with %p so each fetcher's timer gets its own name.
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

std::shared_ptr<DVAAdFetcher> DVAAdFetcher::create()
{
    // Fetchers live under a shared owner, which the shared_from_this and weak_from_this calls
    // throughout need.
    return std::make_shared<DVAAdFetcher>(PrivateTag{});
}

DVAAdFetcher::DVAAdFetcher(PrivateTag)
    : m_timer(DVAFormat("DVAAdFetcher (%@)", {addressText(this)})), m_adConnection(DVAURLConnection::create())
{
}

DVAAdFetcher::~DVAAdFetcher()
{
    // cancel drops the delegate before stopping the connection, so a dying fetcher reports
    // nothing.
    cancel();
}

platform::ErrorOr<void>
DVAAdFetcher::fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                                        const std::optional<platform::Dictionary>& headers,
                                                        std::weak_ptr<DVAAdFetcherDelegate> delegate)
{
    std::optional<platform::URLRequest> request;
    // A request is made only when the ad has no HTML yet and has a web URL to load from; an ad
    // that arrived with its creative completes without any network load.
    if (!ad->adHTML() && ad->adURL() && DVAURLIsHTTPOrHTTPS(*ad->adURL()))
        request = DVAURLRequestWithURL(*ad->adURL(), std::nullopt, {}, std::nullopt);
    return fetchRequestURLDelegateResponseHeadersResponseAd(std::move(request), std::move(delegate), headers,
                                                            std::move(ad));
}

platform::ErrorOr<void> DVAAdFetcher::fetchRequestURLDelegate(platform::URLRequest request,
                                                              std::weak_ptr<DVAAdFetcherDelegate> delegate)
{
    // A plain request starts from an empty ad that the response headers and body will fill.
    return fetchRequestURLDelegateResponseHeadersResponseAd(std::move(request), std::move(delegate),
                                                            std::nullopt, std::make_shared<DVAAd>());
}

platform::ErrorOr<void> DVAAdFetcher::fetchRequestURLDelegateResponseHeadersResponseAd(
    std::optional<platform::URLRequest> request, std::weak_ptr<DVAAdFetcherDelegate> delegate,
    const std::optional<platform::Dictionary>& headers, std::shared_ptr<DVAAd> ad)
{
    MAIN_THREAD_ONLY();
    // A fetcher is single use: a second call fails at once and changes nothing.
    if (m_hasStartedFetch) {
        return DVARequestErrorWithDescription(
            kDVAErrorNetworkError, "Could not start fetch. This object has already been used to fetch.");
    }
    // The fetcher is held for the whole call, because a failure below can notify the delegate,
    // which may release its last other owner.
    auto protect = shared_from_this();
    m_hasStartedFetch = true;
    m_timer.start();
    m_delegate = std::move(delegate);
    m_ad = std::move(ad);

    std::optional<platform::Error> connectionError;
    if (request) {
        // The first URL is kept as the original request before any redirect, and an ad without a
        // request identifier gets a fresh UUID so the logs of this load share one identifier.
        m_ad->setOriginalRequest(request->url().absoluteString());
        if (!m_ad->requestIdentifier())
            m_ad->setRequestIdentifier(platform::AdvertisingIdentifier::makeUUIDString());
        // Only a load that starts on https, with the stored use_https setting on (true by
        // default), restricts its redirects to https.
        m_requiresHTTPS = DVAURLHasScheme(request->url(), "https") && DVASettingsBool("use_https", true);
        DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(*request, logComponents(),
                                                                           DVARequestOnly::No);
        auto started = m_adConnection->startWithRequestURLDelegate(
            std::move(*request), std::shared_ptr<DVAURLConnectionDelegate>(protect, this));
        if (started.isError()) {
            connectionError = started.error();
            DVANetworkLogger::sharedInstance().logNetworkErrorComponents(*connectionError, logComponents());
            // A connection that never started counts as complete, so completion and cancel see a
            // finished load.
            m_adConnectionHasCompleted = true;
        }
    } else {
        m_adConnectionHasCompleted = true;
    }

    // The type starts as HTML, and any headers passed in may change it; processHTTPHeaders can act
    // now only because m_ad was set above.
    m_ad->setResponseType(DVAAdResponseType::HTML);
    if (headers)
        processHTTPHeaders(*headers);

    if (connectionError) {
        // The delegate hears the failure here, and the caller also gets an error back.
        resourceFailedToLoadWithErrorResponseCode(*connectionError, 0);
        return DVARequestErrorWithDescription(kDVAErrorNetworkError, "Failed to start ad connection.");
    }
    if (m_adConnectionHasCompleted) {
        // With no load to wait for, completion is posted to a later main-queue turn. The weak
        // capture lets a fetcher released in the meantime skip it, and if header processing
        // already reported a failure, the notified flag makes that turn do nothing.
        platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->completedURLConnection();
        });
    }
    return {};
}

void DVAAdFetcher::cancel()
{
    // Dropping the delegate first means nothing is reported after a cancel.
    m_delegate.reset();
    m_adConnection->cancel();
    m_adConnectionHasCompleted = true;
}

void DVAAdFetcher::processHTTPHeaders(const platform::Dictionary& headers)
{
    MAIN_THREAD_ONLY();
    if (!m_ad)
        return;
    auto protect = shared_from_this();
    // Names are lowercased once so every lookup below uses lower-case names. Later responses
    // overwrite same-named entries in the ad's stored headers, so after redirects the last
    // response's values win where names repeat.
    auto lowered = lowercasedKeys(headers);
    platform::Dictionary merged = m_ad->responseHeaders().value_or(platform::Dictionary{});
    for (const auto& [name, value] : lowered)
        merged.set(name, value);
    m_ad->setResponseHeaders(std::move(merged));

    // The type is recomputed from every header set, redirect responses included, so the last one
    // decides: a redirect answered as HTML and then a JSON mediation response ends as Mediation.
    auto responseType = adResponseTypeFromHeadersRequestError(lowered);
    m_ad->setResponseType(responseType.isError() ? DVAAdResponseType::Failure : responseType.value());
    if (responseType.isError())
        resourceFailedToLoadWithErrorResponseCode(responseType.error(), 0);
    applyHeaderTable(lowered);
}

platform::ErrorOr<DVAAdResponseType>
DVAAdFetcher::adResponseTypeFromHeadersRequestError(const platform::Dictionary& headers)
{
    // The checks run in priority order: mediation, then native, then custom rendering, else HTML.
    if (boolHeader(headers, "x-zeva-mediation").value_or(false)) {
        // Media types compare without case.
        const std::string* contentType = stringHeader(headers, "content-type");
        // For example, "Application/JSON; charset=utf-8" passes; a mediation response with any
        // other content type, or none, is a server error.
        if (contentType && platform::lowercased(*contentType).starts_with("application/json"))
            return DVAAdResponseType::Mediation;
        return DVARequestErrorWithDefaultDescription(kDVAErrorServerError);
    }
    if (const std::string* format = stringHeader(headers, "x-zeva-ad-format");
        format && platform::lowercased(*format) == "native")
        return DVAAdResponseType::Native;
    if (boolHeader(headers, "x-zeva-custom-rendering-allowed").value_or(false))
        return DVAAdResponseType::CustomRendering;
    return DVAAdResponseType::HTML;
}

void DVAAdFetcher::applyHeaderTable(const platform::Dictionary& headers)
{
    DVAAd& ad = *m_ad;
    // These add to what earlier responses or the dictionary put in the sets, up to the cap, rather
    // than replacing them.
    ad.addClickURLsFromArray(urlListHeader(headers, "x-zeva-click-tracking-urls"));
    ad.addImpressionURLsFromArray(urlListHeader(headers, "x-zeva-tracking-urls"));
    ad.addDownloadedImpressionURLsFromArray(urlListHeader(headers, "x-zeva-downloaded-impression-urls"));
    ad.addManualImpressionURLsFromArray(urlListHeader(headers, "x-zeva-manual-tracking-urls"));

    const std::string* optedOut = stringHeader(headers, "x-zeva-content-url-opted-out");
    // Only the exact text "false" turns content hashing on. A missing header or any other value
    // turns it off, and each response in a redirect chain sets it again.
    if (optedOut && *optedOut == "false") {
        DVAApplication::sharedInstance().startContentHashing();
        DVASetSettingsObject("content_url_enabled", true);
    } else {
        DVAApplication::sharedInstance().stopContentHashing();
        DVARemoveSettingsObject("content_url_enabled");
    }

    // This is overwritten on every header set, so a response without the header clears the
    // configurations.
    ad.setViewabilityConfigurations(jsonDictionaryHeader(headers, "x-zeva-viewability"));
    // This can only switch the displayed-impression definition on.
    if (boolHeader(headers, "x-zeva-use-displayed-impression").value_or(false))
        ad.setImpressionDefinition(1);
    // Compared as sent: "Portrait" is not an orientation.
    if (const std::string* orientation = stringHeader(headers, "x-zeva-orientation")) {
        if (uint32_t mask = DVAInterfaceOrientationMaskFromString(*orientation))
            ad.setSupportedOrientations(mask);
    }
    if (const std::string* refreshRate = stringHeader(headers, "x-zeva-refresh-rate");
        refreshRate && !refreshRate->empty()) {
        // A negative, infinite or NaN rate leaves the current interval.
        double seconds = platform::Value(*refreshRate).doubleValue();
        if (std::isfinite(seconds) && seconds >= 0)
            ad.setReloadInterval(seconds);
    }
    // These two are overwritten, so a later response without them clears them.
    ad.setDebugDialogString(optionalStringHeader(headers, "x-zeva-debug-dialog"));
    ad.setCustomAdSizeString(optionalStringHeader(headers, "x-zeva-ad-size"));
    ad.setScrollEnabled(!boolHeader(headers, "x-zeva-disable-activation-and-scroll").value_or(false));
    // Without the header the stored choice stands: silence from a server never turns https off.
    if (auto useHTTPS = boolHeader(headers, "x-zeva-use-https"))
        DVASetSettingsObject("use_https", *useHTTPS);
    if (auto blocked = boolHeader(headers, "x-zeva-custom-close-blocked"))
        ad.setCustomCloseBlocked(*blocked);
    // Fluid is only ever switched on here, never back off.
    if (const std::string* fluid = stringHeader(headers, "x-zeva-fluid");
        fluid && platform::lowercased(*fluid) == "height")
        ad.setFluid(true);
    if (auto queryID = optionalStringHeader(headers, "x-zeva-dws-query-id"))
        ad.setDWSQueryID(std::move(queryID));
    // This is set on every header set, to false when absent, so the last response processed
    // decides location collection.
    DVALocationService::sharedInstance().setPublisherAuthorized(
        boolHeader(headers, "x-zeva-auto-collect-location").value_or(false));
    // Unlike the viewability configurations, the reporter is kept when the header is absent or not
    // a JSON object.
    if (auto safeBrowsing = jsonDictionaryHeader(headers, "x-zeva-safe-browsing"))
        ad.setSafeBrowsingReporter(DVASafeBrowsingReporter::initWithDictionary(*safeBrowsing));
    if (auto signals = optionalStringHeader(headers, "x-zeva-debug-signals"))
        ad.setDebugSignalInformation(std::move(signals));
}

platform::Array DVAAdFetcher::logComponents()
{
    // Pairs the ad's request identifier with the identifier of the current leg of the load.
    return DVACreateNetworkLoggerComponents(m_ad ? m_ad->requestIdentifier() : std::nullopt,
                                            currentNetworkRequestIdentifier());
}

const std::string& DVAAdFetcher::currentNetworkRequestIdentifier()
{
    // The identifier is created lazily and replaced after each redirect and cleared on completion,
    // so every leg of a redirect chain logs under its own identifier.
    if (!m_currentNetworkRequestIdentifier)
        m_currentNetworkRequestIdentifier = platform::AdvertisingIdentifier::makeUUIDString();
    return *m_currentNetworkRequestIdentifier;
}

void DVAAdFetcher::processResponse(const platform::HTTPURLResponse& response)
{
    DVANetworkLogger::sharedInstance().logResponseHeaderComponents(response, logComponents());
    // Headers are logged as received, then applied.
    processHTTPHeaders(headerDictionary(response.allHeaderFields()));
}

std::optional<platform::Error> DVAAdFetcher::connectionShouldRedirectToURL(DVAURLConnection&,
                                                                           const platform::URL& url)
{
    // For example, a load that began on https with use_https on refuses a redirect to http, and a
    // redirect to a non-web scheme is always refused. The flag makes the eventual failure report
    // no fill.
    if (DVAURLIsHTTPOrHTTPS(url) && (!m_requiresHTTPS || DVAURLHasScheme(url, "https")))
        return std::nullopt;
    m_refusedRedirect = true;
    return DVARequestErrorWithDescription(kDVAErrorNoFill, "Refused a redirect to " + url.absoluteString());
}

void DVAAdFetcher::connectionWillPerformRedirect(DVAURLConnection&, const DVAURLConnectionRedirect& redirect)
{
    auto protect = shared_from_this();
    // The redirect target is recorded and the redirect response's headers are applied and logged
    // under the old leg's identifier, before a new one is made for the next request.
    m_ad->addRedirect(redirect.request.url().absoluteString());
    processResponse(redirect.response);
    m_currentNetworkRequestIdentifier = platform::AdvertisingIdentifier::makeUUIDString();
    DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(redirect.request, logComponents(),
                                                                       DVARequestOnly::No);
}

bool DVAAdFetcher::connectionLoadShouldUseCacheForResponse(DVAURLConnection&,
                                                           const platform::HTTPURLResponse& response)
{
    auto protect = shared_from_this();
    // The status is kept for the finish callback, which treats a non-2xx response as a failure
    // whatever its body.
    m_responseStatus = response.statusCode();
    processResponse(response);
    // Only mediation responses may be answered from the memory cache.
    return m_ad->responseType() == DVAAdResponseType::Mediation;
}

void DVAAdFetcher::connectionLoadDidReceiveCachedResponse(DVAURLConnection&,
                                                          const platform::HTTPURLResponse& response)
{
    auto protect = shared_from_this();
    m_responseStatus = response.statusCode();
    // Unlike processResponse, this does not log the headers.
    processHTTPHeaders(headerDictionary(response.allHeaderFields()));
}

void DVAAdFetcher::connectionLoadDidFinishBaseURL(DVAURLConnection&, const std::optional<std::string>& body,
                                                  const std::optional<platform::URL>& baseURL)
{
    auto protect = shared_from_this();
    // An error page is an answer of the server, never an ad.
    if (!isSuccessStatus(m_responseStatus)) {
        m_adConnectionHasCompleted = true;
        loadDidFail(m_responseStatus);
        return;
    }
    if (body) {
        DVANetworkLogger::sharedInstance().logResponseBodyWithContentComponents(
            platform::Data(body->begin(), body->end()), true, logComponents());
    }
    // A creative whose document lives anywhere but on the web has no base to load from.
    bool usableBase = baseURL && DVAURLIsHTTPOrHTTPS(*baseURL);
    // Without a web base URL both fields are cleared, so a body alone ends as no fill in
    // completedURLConnection.
    m_ad->setAdHTML(usableBase ? body : std::nullopt);
    m_ad->setAdBaseURL(usableBase ? baseURL : std::nullopt);
    m_adConnectionHasCompleted = true;
    completedURLConnection();
}

void DVAAdFetcher::connectionLoadDidFailHttpStatusCode(DVAURLConnection&,
                                                       const std::optional<platform::Error>& error,
                                                       int64_t httpStatusCode)
{
    auto protect = shared_from_this();
    // The error may be absent; the status alone then picks the reported error.
    if (error)
        DVANetworkLogger::sharedInstance().logNetworkErrorComponents(*error, logComponents());
    m_adConnectionHasCompleted = true;
    loadDidFail(httpStatusCode);
}

void DVAAdFetcher::loadDidFail(int64_t httpStatusCode)
{
    // Clearing the creative keeps a failed load from looking like a fetched ad.
    m_ad->setAdHTML(std::nullopt);
    m_ad->setAdBaseURL(std::nullopt);
    // A refused redirect reports no fill with code 0, whatever status the connection gave.
    if (m_refusedRedirect) {
        resourceFailedToLoadWithErrorResponseCode(DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), 0);
        return;
    }
    resourceFailedToLoadWithErrorResponseCode(errorForHTTPStatus(httpStatusCode), httpStatusCode);
}

void DVAAdFetcher::completedURLConnection()
{
    // Called before the load has finished, this does nothing.
    if (!m_adConnectionHasCompleted)
        return;
    // The leg identifier is reset even when the delegate has already heard an outcome.
    m_currentNetworkRequestIdentifier.reset();
    if (m_hasNotifiedDelegate)
        return;
    m_timer.end();
    // The flag is set even when the delegate is gone, so no later failure path reports either.
    m_hasNotifiedDelegate = true;
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    auto protect = shared_from_this();
    // Success needs a type other than Failure and non-empty HTML: a 2xx JSON mediation body
    // counts, while an empty body gives no fill.
    if (m_ad->responseType() != DVAAdResponseType::Failure && m_ad->adHTML() && !m_ad->adHTML()->empty()) {
        delegate->adFetcherDidFetchAd(*this, m_ad);
        return;
    }
    // A Failure type, set by a bad mediation response, reports an internal error; any other
    // missing creative is no fill.
    auto code = m_ad->responseType() == DVAAdResponseType::Failure ? kDVAErrorInternalError : kDVAErrorNoFill;
    delegate->adFetcherDidFailToFetchAdWithErrorResponseCode(*this, m_ad,
                                                             DVARequestErrorWithDefaultDescription(code), 0);
}

void DVAAdFetcher::resourceFailedToLoadWithErrorResponseCode(const platform::Error& error,
                                                             int64_t responseCode)
{
    auto protect = shared_from_this();
    // Only the first outcome is reported, but the cancel after it runs every time.
    if (!m_hasNotifiedDelegate) {
        m_hasNotifiedDelegate = true;
        if (auto delegate = m_delegate.lock())
            delegate->adFetcherDidFailToFetchAdWithErrorResponseCode(*this, m_ad, error, responseCode);
    }
    cancel();
}

namespace {

// Hands one fetch's outcome to the slot. Shared so that the fetcher can hold it weakly.
class SlotFetchBridge final : public DVAAdFetcherDelegate {
public:
    explicit SlotFetchBridge(std::weak_ptr<DVASlotAdFetcherDelegate> delegate)
        : m_delegate(std::move(delegate))
    {
    }

    void adFetcherDidFetchAd(DVAAdFetcher&, const std::shared_ptr<DVAAd>& ad) override
    {
        // The fetcher argument is dropped; the slot sees only the ad and the outcome.
        if (auto delegate = m_delegate.lock())
            delegate->adFetcherDidFetchAd(ad);
    }
    void adFetcherDidFailToFetchAdWithErrorResponseCode(DVAAdFetcher&, const std::shared_ptr<DVAAd>& ad,
                                                        const platform::Error& error,
                                                        int64_t responseCode) override
    {
        if (auto delegate = m_delegate.lock())
            delegate->adFetcherDidFailToFetchAdWithErrorResponseCode(ad, error, responseCode);
    }

private:
    std::weak_ptr<DVASlotAdFetcherDelegate> m_delegate;
};

// What the slot holds of one fetch: dropping it cancels the fetch. It keeps the bridge alive, which the
// fetcher holds only weakly.
class SlotFetch final : public DVASlotAdFetch {
public:
    SlotFetch(std::shared_ptr<SlotFetchBridge> bridge, std::shared_ptr<DVAAdFetcher> fetcher)
        : m_bridge(std::move(bridge)), m_fetcher(std::move(fetcher))
    {
    }
    // Destroying the handle cancels, so a slot stops a fetch just by dropping it.
    ~SlotFetch() override { cancel(); }
    void cancel() override { m_fetcher->cancel(); }

private:
    // The strong reference keeps the bridge alive for the fetch, since the fetcher's own reference
    // to it is weak.
    std::shared_ptr<SlotFetchBridge> m_bridge;
    std::shared_ptr<DVAAdFetcher> m_fetcher;
};

class SlotAdFetcher final : public DVASlotAdFetcher {
public:
    std::unique_ptr<DVASlotAdFetch>
    fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                              const std::optional<platform::Dictionary>& headers,
                                              std::weak_ptr<DVASlotAdFetcherDelegate> delegate) override
    {
        // The bridge exists before the fetch starts, so failures reported during the call reach
        // the slot.
        auto bridge = std::make_shared<SlotFetchBridge>(std::move(delegate));
        auto fetcher = DVAAdFetcher::create();
        // A new fetcher always starts; every failure reaches the delegate.
        (void)fetcher->fetchRemainingContentForAdHeadersDelegate(std::move(ad), headers, bridge);
        return std::make_unique<SlotFetch>(std::move(bridge), std::move(fetcher));
    }
};

} // namespace

std::shared_ptr<DVASlotAdFetcher> DVACreateSlotAdFetcher()
{
    // The slot fetcher holds no state; each fetch it starts uses a new DVAAdFetcher.
    return std::make_shared<SlotAdFetcher>();
}

} // namespace ads
