#include "ads/foundation/DVAURLRequest.h"

#include "ads/foundation/DVANetwork.h"

namespace ads {

platform::URLRequest DVAURLRequestWithURL(const platform::URL& url, const std::optional<platform::Data>& body,
                                          const platform::Dictionary& headers,
                                          const std::optional<std::string>& contentType)
{
    platform::URLRequest request(url);
    for (const auto& [name, value] : headers)
        request.setValueForHTTPHeaderField(value.stringValue(), name);
    if (auto userAgent = DVANetwork::sharedInstance().userAgentString(); !userAgent.empty())
        request.setValueForHTTPHeaderField(userAgent, "User-Agent");
    if (body && contentType) {
        request.setHTTPMethod("POST");
        request.setHTTPBody(*body);
        request.setValueForHTTPHeaderField(std::to_string(body->size()), "Content-Length");
        request.setValueForHTTPHeaderField(*contentType, "Content-Type");
    }
    return request;
}

} // namespace ads
