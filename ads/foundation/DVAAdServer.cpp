/*
 * Checks the host app's ad-server base URL once, then builds each address by plain string joining
 * onto the stored base.
 */
#include "ads/foundation/DVAAdServer.h"

#include "ads/foundation/DVAURLHelpers.h"
#include "platform/net/URLError.h"

namespace ads {

platform::ErrorOr<DVAAdServer> DVAAdServer::parse(std::string_view baseURL)
{
    while (baseURL.ends_with('/'))
        baseURL.remove_suffix(1);
    auto url = platform::URL::parse(baseURL);
    if (url.isError())
        return url.error();
    if (!DVAURLIsHTTPSOrLoopbackHTTP(*url))
        return platform::makeURLError(platform::URLErrorCode::UnsupportedURL, &*url,
                                      "The ad server must be an https URL, or an http URL on this machine.");
    return DVAAdServer(std::string(baseURL));
}

platform::ErrorOr<platform::URL> DVAAdServer::URLForPath(std::string_view path) const
{
    return platform::URL::parse(m_baseURL + std::string(path));
}

} // namespace ads
