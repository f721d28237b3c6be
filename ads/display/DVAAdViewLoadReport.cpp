/*
 * Replays to the ad URL stash the network history behind an ad view's page, as a sequence of
 * will-load, will-receive-response and did-receive-data calls. Both entry points build their first
 * request under a main document URL. Each then hands that request, with the addresses it was
 * redirected to, to reportRedirectChain, which pairs every hop with a synthetic 302 pointing at
 * the next. DVAReportRequestsForAd closes the chain with a 200 and the ad's HTML.
 * DVAReportObservedResourceLoad closes it with the load's own status, and only when that status is
 * nonzero.
 */
#include "ads/display/DVAAdViewLoadReport.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/loading/DVAAd.h"

#include <optional>
#include <vector>

namespace ads {

namespace {

constexpr const char* kMissingRequestHeader = "x-zeva-annotation-missing-request";
constexpr const char* kMissingRequestValue = "no original request available";

platform::URLRequest requestUnderMainDocument(platform::URL url, const platform::URL& mainDocumentURL)
{
    platform::URLRequest request(std::move(url));
    request.setMainDocumentURL(mainDocumentURL);
    return request;
}

// Records the request and each redirect after it; answers the request the chain ended with.
platform::URLRequest reportRedirectChain(DVAAdURLStash& stash, DVAAdView& adView,
                                         platform::URLRequest request,
                                         const std::vector<platform::URL>& redirects,
                                         const platform::URL& mainDocumentURL)
{
    // Example: request A with redirects [B, C] reports will-load A, a 302 from A to B, will-load
    // B, a 302 from B to C, then will-load C, and returns the request for C.
    stash.adViewWillLoadURLRequest(&adView, request);
    for (const auto& next : redirects) {
        stash.adViewRequestWillReceiveResponse(
            &adView, request,
            platform::HTTPURLResponse(request.url(), 302, {{"Location", next.absoluteString()}}));
        request = requestUnderMainDocument(next, mainDocumentURL);
        stash.adViewWillLoadURLRequest(&adView, request);
    }
    return request;
}

std::optional<platform::URL> urlFromValue(const platform::Value& value)
{
    const auto* text = value.asString();
    if (!text)
        return std::nullopt;
    auto url = platform::URL::parse(*text);
    // Strings that are not valid URLs yield nothing, so callers silently skip them.
    return url.isError() ? std::nullopt : std::optional(url.releaseValue());
}

std::optional<platform::URLRequest> adsOwnRequest(const DVAAd& ad)
{
    // The original request wins over the ad URL whenever it parses. Only without it is the ad URL
    // used, tagged with the missing-request annotation header.
    if (auto url = urlFromValue(ad.originalRequest()))
        return platform::URLRequest(std::move(*url));
    if (!ad.adURL())
        return std::nullopt;
    platform::URLRequest request(*ad.adURL());
    request.setValueForHTTPHeaderField(kMissingRequestValue, kMissingRequestHeader);
    return request;
}

platform::HTTPHeaderFields headerFields(const std::optional<platform::Dictionary>& headers)
{
    platform::HTTPHeaderFields fields;
    if (headers) {
        for (const auto& [name, value] : *headers)
            fields.set(name, value.stringValue());
    }
    return fields;
}

} // namespace

void DVAReportRequestsForAd(DVAAdURLStash& stash, DVAAdView& adView, const DVAAd& ad)
{
    const auto& baseURL = ad.adBaseURL();
    auto request = adsOwnRequest(ad);
    // Without a base URL there is no main document to bind, and without any request there is
    // nothing to report, so the stash hears nothing at all.
    if (!baseURL || !request)
        return;
    request->setMainDocumentURL(*baseURL);
    std::vector<platform::URL> redirects;
    for (const auto& redirect : ad.redirects()) {
        if (auto url = urlFromValue(redirect))
            redirects.push_back(std::move(*url));
    }
    auto last = reportRedirectChain(stash, adView, std::move(*request), redirects, *baseURL);
    stash.adViewRequestWillReceiveResponse(
        &adView, last, platform::HTTPURLResponse(*baseURL, 200, headerFields(ad.responseHeaders())));
    // An ad with no HTML still gets a data call, with an empty body.
    const auto& html = ad.adHTML().value_or("");
    stash.adViewRequestDidReceiveData(&adView, last, platform::Data(html.begin(), html.end()));
}

void DVAReportObservedResourceLoad(DVAAdURLStash& stash, DVAAdView& adView,
                                   const platform::URL& mainDocumentURL, const platform::ResourceLoad& load)
{
    // The engine lists the addresses the load went through before its final one.
    std::vector<platform::URL> hops(load.redirects.begin(), load.redirects.end());
    hops.push_back(load.url);
    // hops is never empty here because the final URL was just appended. With redirects [old.css]
    // and url style.css, old.css becomes the first request and style.css the only redirect.
    auto first = requestUnderMainDocument(hops.front(), mainDocumentURL);
    hops.erase(hops.begin());
    auto last = reportRedirectChain(stash, adView, std::move(first), hops, mainDocumentURL);
    // A zero status is treated as no response, and the chain then ends with its last will-load
    // call.
    if (load.statusCode != 0)
        stash.adViewRequestWillReceiveResponse(&adView, last,
                                               platform::HTTPURLResponse(load.url, load.statusCode, {}));
}

} // namespace ads
