#pragma once

// An immutable copy of one request an ad made, as its ad view's resource collection records it: the
// request's URL and main-document URL (a URL with a host and no path gets the path "/"), method,
// header fields, body and the request settings that tell two loads apart (cache policy, cookie
// handling). Two copies are the same request when all of that matches and every header they both
// carry has the same value: a header only one of them carries is ignored, so a later sighting of a
// request with more headers is recognised. A plain value; any thread.

#include "platform/net/URLRequest.h"

#include <set>
#include <string>

namespace ads {

class DVAAdViewResourceRequest {
public:
    explicit DVAAdViewResourceRequest(const platform::URLRequest&);

    const platform::URL& URL() const { return m_request.url(); }
    const std::optional<platform::URL>& mainDocumentURL() const { return m_request.mainDocumentURL(); }
    const std::string& method() const { return m_request.httpMethod(); }
    const platform::HTTPHeaderFields& headers() const { return m_request.allHTTPHeaderFields(); }
    const platform::Data& body() const { return m_request.httpBody(); }

    bool operator==(const DVAAdViewResourceRequest&) const;
    // A copy whose header fields are the given ones.
    DVAAdViewResourceRequest resourceRequestWithHeaders(platform::HTTPHeaderFields) const;
    // {"firstline": {"uri", "verb"}, "headers": [...]} and the body's keys when there is a body; the
    // excluded header names are lower case.
    platform::Dictionary
    dictionaryRepresentationExcludingHeaders(const std::set<std::string>& excluded) const;

private:
    platform::URLRequest m_request;
};

} // namespace ads
