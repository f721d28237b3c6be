/*
 * Builds requests and keeps every timeout positive and finite, falling back to
 * defaultTimeoutInterval; the constructor goes through the same setter.
 */
#include "platform/net/URLRequest.h"

#include <cmath>

namespace platform {

URLRequest::URLRequest(URL url, URLRequestCachePolicy cachePolicy, double timeoutInterval)
    : m_url(std::move(url)), m_cachePolicy(cachePolicy)
{
    setTimeoutInterval(timeoutInterval);
}

void URLRequest::setTimeoutInterval(double seconds)
{
    m_timeoutInterval = std::isfinite(seconds) && seconds > 0 ? seconds : defaultTimeoutInterval;
}

} // namespace platform
