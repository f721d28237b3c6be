/*
 * Builds the SDK's own outgoing requests: each gets the response-size cap read from settings, the
 * caller's headers, the network's user agent when one is known, and a POST body with its length
 * and type when both a body and a content type are given.
 */
#include "ads/foundation/DVAURLRequest.h"

#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASettings.h"

namespace ads {

std::uint64_t DVAMaximumResponseSize()
{
    return static_cast<std::uint64_t>(
        DVASettingsPositiveInteger("dvas:max_response_size", kDVADefaultMaximumResponseSize));
}

platform::URLRequest DVAURLRequestWithURL(const platform::URL& url, const std::optional<platform::Data>& body,
                                          const platform::Dictionary& headers,
                                          const std::optional<std::string>& contentType)
{
    platform::URLRequest request(url);
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    for (const auto& [name, value] : headers)
        request.setValueForHTTPHeaderField(value.stringValue(), name);
    if (auto userAgent = DVANetwork::sharedInstance().userAgentString(); !userAgent.empty())
        request.setValueForHTTPHeaderField(userAgent, "User-Agent");
    // With a body but no content type, or the reverse, no method is set and no body is sent.
    if (body && contentType) {
        request.setHTTPMethod("POST");
        request.setHTTPBody(*body);
        // The length is the body's byte count, so a 12-byte body sends "12".
        request.setValueForHTTPHeaderField(std::to_string(body->size()), "Content-Length");
        request.setValueForHTTPHeaderField(*contentType, "Content-Type");
    }
    return request;
}

} // namespace ads
