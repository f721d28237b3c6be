/*
 * Wraps one request an ad made so that it can be compared with later sightings of the same request
 * and turned into a dictionary. The constructor gives a URL that has a host but no path the path
 * "/", and does the same for the main-document URL. Equality then compares these rooted URLs, the
 * method, the body, the cache policy and the cookie handling. Headers count only where both
 * requests carry the same name.
 */
#include "ads/display/DVAAdViewResourceRequest.h"

#include "ads/telemetry/DVANetworkLogger.h"

namespace ads {

namespace {

// The server sees "/" for a URL with a host and no path; so does the collection.
platform::URL withRootPath(const platform::URL& url)
{
    // Left unchanged are URLs without a host, such as data: URLs, and URLs that already have a
    // path.
    if (url.host().empty() || !url.path().empty())
        return url;
    const std::string& text = url.absoluteString();
    auto authorityStart = text.find("//");
    if (authorityStart == std::string::npos)
        return url;
    auto pathStart = text.find_first_of("?#", authorityStart + 2);
    std::string rooted = text;
    rooted.insert(pathStart == std::string::npos ? rooted.size() : pathStart, "/");
    auto parsed = platform::URL::parse(rooted);
    // If the rooted text does not parse, the URL is kept as it came.
    return parsed.isError() ? url : parsed.releaseValue();
}

// Only names present in both collections are compared, so the check gives the same answer
// whichever side is passed first.
bool sharedHeadersAgree(const platform::HTTPHeaderFields& one, const platform::HTTPHeaderFields& other)
{
    for (const auto& [name, value] : one) {
        auto otherValue = other.get(name);
        if (otherValue && *otherValue != value)
            return false;
    }
    return true;
}

} // namespace

// Rooting happens once, here, so every accessor and every comparison sees the rooted form.
DVAAdViewResourceRequest::DVAAdViewResourceRequest(const platform::URLRequest& request) : m_request(request)
{
    m_request.setURL(withRootPath(request.url()));
    if (request.mainDocumentURL())
        m_request.setMainDocumentURL(withRootPath(*request.mainDocumentURL()));
}

bool DVAAdViewResourceRequest::operator==(const DVAAdViewResourceRequest& other) const
{
    return URL() == other.URL() && mainDocumentURL() == other.mainDocumentURL() &&
           method() == other.method() && body() == other.body() &&
           m_request.cachePolicy() == other.m_request.cachePolicy() &&
           m_request.httpShouldHandleCookies() == other.m_request.httpShouldHandleCookies() &&
           sharedHeadersAgree(headers(), other.headers());
}

DVAAdViewResourceRequest
DVAAdViewResourceRequest::resourceRequestWithHeaders(platform::HTTPHeaderFields headers) const
{
    // The copy keeps the rooted URLs; only its header fields are replaced.
    DVAAdViewResourceRequest copy(*this);
    copy.m_request.setAllHTTPHeaderFields(std::move(headers));
    return copy;
}

platform::Dictionary DVAAdViewResourceRequest::dictionaryRepresentationExcludingHeaders(
    const std::set<std::string>& excluded) const
{
    return DVARequestDictionaryExcludingHeaders(m_request, excluded);
}

} // namespace ads
