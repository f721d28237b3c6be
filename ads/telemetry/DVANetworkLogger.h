#pragma once

// A debug trace of the SDK's HTTP traffic on the public SDK log, written only while the injected debug
// setting "verbose_logging" is on (and the settings do not switch the logger off): one pretty-printed JSON
// event per request, response header, response body and network error, between a begin line and a finish
// line and cut into console-sized lines. Each event carries components that tie the events of one network
// request, and of one ad request, together.
//
// Credentials never reach the log: cookie, set-cookie, authorization and proxy-authorization headers are
// always left out, whatever the excluded-headers setting says, and a logged body is cut to
// kDVANetworkLoggerMaximumBodyLength bytes (its digest and length still describe the whole body).
//
// DVANetworkLogger is a process-wide singleton. Every method may be called from any thread; events are
// built and printed on one serial queue, in the order they were queued, so two events never interleave.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ads {

inline constexpr std::size_t kDVANetworkLoggerMaximumBodyLength = 16 * 1024;
inline constexpr std::int64_t kDVANetworkLoggerDefaultMaxLineLength = 985;

// ["ad_request_<ad request UUID>", "network_request_<network request UUID>"], or only the second without an
// ad request UUID.
platform::Array DVACreateNetworkLoggerComponents(const std::optional<std::string>& adRequestUUID,
                                                 std::string_view networkRequestUUID);

// The header names (lower case) the logger leaves out: the excluded-headers setting split on ":" ("cookie"
// and "set-cookie" when absent), plus the credential headers that are always left out.
std::set<std::string> DVANetworkLoggerExcludedHeaders();

// Report forms of a request and its answer. Names, values, URLs, methods and bodies are Base64 text;
// headers whose lower-cased name is in `excludedHeaders` are left out.
platform::Dictionary DVARequestDictionaryExcludingHeaders(const platform::URLRequest& request,
                                                          const std::set<std::string>& excludedHeaders);
platform::Dictionary DVAResponseDictionaryFromHTTPResponse(const platform::HTTPURLResponse& response,
                                                           const std::set<std::string>& excludedHeaders);
// "bodydigest" and "bodylength" of all of `data`; "body" too when `includeBody`, cut to
// kDVANetworkLoggerMaximumBodyLength bytes.
platform::Dictionary DVABodyDictionaryFromData(const platform::Data& data, bool includeBody);

enum class DVARequestOnly { No, Yes };

class DVANetworkLogger {
public:
    static DVANetworkLogger& sharedInstance();

    bool isEnabled() const;

    void logRequestComponentsRequestOnly(const platform::URLRequest& request,
                                         const platform::Array& components, DVARequestOnly requestOnly);
    void logResponseHeaderComponents(const platform::HTTPURLResponse& response,
                                     const platform::Array& components);
    void logResponseBodyWithContentComponents(const platform::Data& data, bool withContent,
                                              const platform::Array& components);
    void logNetworkErrorComponents(const platform::Error& error, const platform::Array& components);

    // Queues the event: its record is built and printed on the log queue.
    void logEventTimestampComponentsUserInfo(std::string event, platform::Date timestamp,
                                             platform::Array components, platform::Dictionary userInfo);
    // Queues one text, printed between the begin and finish lines, cut into lines of the configured length.
    void logMessage(std::string message);

    // Returns once every event queued before the call has reached the console.
    void waitForLogging();

private:
    DVANetworkLogger();

    // The console lines of one event stay together because only the log queue prints them.
    void printEvent(std::string_view event, platform::Date timestamp, const platform::Array& components,
                    const platform::Dictionary& userInfo) REQUIRES(*m_logQueue);
    void printMessage(std::string_view message) REQUIRES(*m_logQueue);

    const std::shared_ptr<platform::DispatchQueue> m_logQueue;
};

} // namespace ads
