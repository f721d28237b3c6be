/*
 * Builds the network trace. Helpers turn requests, responses, bodies and errors into dictionaries
 * of Base64 text with excluded headers dropped. Each public log method checks isEnabled(), builds
 * its dictionary and timestamp on the caller's thread, then queues the event on the serial log
 * queue. On that queue printEvent wraps the event, its millisecond timestamp and its components
 * into pretty JSON. printMessage then writes that JSON between a begin line and a finish line, cut
 * into pieces of a set number of characters; the line length and texts come from settings.
 */
#include "ads/telemetry/DVANetworkLogger.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/Clock.h"

#include <algorithm>
#include <array>

namespace ads {

namespace {

// Credentials stay out of the log whatever the settings ask for; the first two are also what the
// settings leave out when they name nothing.
constexpr std::array<std::string_view, 4> kDVAAlwaysExcludedHeaders = {
    "cookie", "set-cookie", "authorization", "proxy-authorization"};

// Falls back to the default when the setting is missing or not a string, so a non-string value is
// never printed.
std::string settingsString(std::string_view name, std::string_view defaultValue)
{
    auto value = DVASettingsObject(name);
    if (value && value->isString())
        return *value->asString();
    return std::string(defaultValue);
}

std::string base64OfText(std::string_view text)
{
    // Encodes the text's raw bytes, so UTF-8 in names, values and URLs passes through unchanged.
    return DVABase64EncodedString(platform::Data(text.begin(), text.end()));
}

platform::Array headerList(const platform::HTTPHeaderFields& fields,
                           const std::set<std::string>& excludedHeaders)
{
    platform::Array list;
    for (const auto& [name, value] : fields) {
        // Header names are compared lower-cased against a lower-case set, so "Cookie" and "COOKIE"
        // are both dropped by "cookie".
        if (excludedHeaders.contains(platform::lowercased(name)))
            continue;
        list.push_back(platform::Dictionary{{"name", base64OfText(name)}, {"value", base64OfText(value)}});
    }
    return list;
}

// Taken on the caller's thread, before the hop to the log queue.
platform::Date eventTimestamp()
{
    return platform::Date{platform::Clock::current().wallTimeSeconds()};
}

// Cuts at character boundaries, so a line never ends inside a UTF-8 sequence.
std::vector<std::string_view> piecesOfLength(std::string_view text, std::int64_t length)
{
    // Counts characters as UTF-8 lead bytes. For "abcde" with length 2, the cuts fall at "c" and
    // "e", giving "ab", "cd", "e". A two-byte "é" counts as one character, and empty text gives no
    // pieces.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    std::int64_t characters = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        // Continuation bytes have the top bits 10; skipping them keeps a multi-byte character
        // inside the piece that started it.
        bool isContinuationByte = (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80;
        if (isContinuationByte)
            continue;
        // The cut happens only when the next character begins, so each full piece holds exactly
        // `length` characters plus their trailing continuation bytes.
        if (characters == length) {
            pieces.push_back(text.substr(start, index - start));
            start = index;
            characters = 0;
        }
        ++characters;
    }
    // The tail, shorter than `length` or exactly `length`, becomes the last piece.
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace

platform::Array DVACreateNetworkLoggerComponents(const std::optional<std::string>& adRequestUUID,
                                                 std::string_view networkRequestUUID)
{
    platform::Array components;
    // Without an ad request UUID, only the network request component is sent.
    if (adRequestUUID)
        components.push_back("ad_request_" + *adRequestUUID);
    components.push_back("network_request_" + std::string(networkRequestUUID));
    return components;
}

std::set<std::string> DVANetworkLoggerExcludedHeaders()
{
    std::set<std::string> names;
    // "X-Id:Cookie" yields "x-id" and "cookie". The four credential names are then added, and the
    // set drops the repeat, leaving five names.
    auto configured = DVASettingsObject("dva:network_logger:excluded_headers");
    if (configured && configured->isString()) {
        // An empty value names only the empty header: the setting then leaves nothing out.
        std::string_view remaining = *configured->asString();
        // Each pass takes the text before the next ':' and drops it, colon included. Empty names
        // between adjacent colons are kept as "".
        for (auto colon = remaining.find(':'); colon != std::string_view::npos; colon = remaining.find(':')) {
            names.insert(platform::lowercased(remaining.substr(0, colon)));
            remaining.remove_prefix(colon + 1);
        }
        names.insert(platform::lowercased(remaining));
    }
    // Added whatever the setting held, so no configuration can let these headers through.
    for (auto name : kDVAAlwaysExcludedHeaders)
        names.insert(std::string(name));
    return names;
}

platform::Dictionary DVARequestDictionaryExcludingHeaders(const platform::URLRequest& request,
                                                          const std::set<std::string>& excludedHeaders)
{
    platform::Dictionary firstLine;
    // "uri" and "verb" are set only when non-empty, so "firstline" may be an empty dictionary.
    if (const auto& url = request.url().absoluteString(); !url.empty())
        firstLine.set("uri", base64OfText(url));
    if (const auto& method = request.httpMethod(); !method.empty())
        firstLine.set("verb", base64OfText(method));
    platform::Dictionary dictionary{{"firstline", std::move(firstLine)},
                                    {"headers", headerList(request.allHTTPHeaderFields(), excludedHeaders)}};
    if (!request.httpBody().empty()) {
        // The body's keys go into the top level of the request dictionary, beside "firstline" and
        // "headers", and the body itself is included.
        for (auto& [key, value] : DVABodyDictionaryFromData(request.httpBody(), true))
            dictionary.set(key, value);
    }
    return dictionary;
}

platform::Dictionary DVAResponseDictionaryFromHTTPResponse(const platform::HTTPURLResponse& response,
                                                           const std::set<std::string>& excludedHeaders)
{
    return platform::Dictionary{{"headers", headerList(response.allHeaderFields(), excludedHeaders)},
                                {"firstline", platform::Dictionary{{"code", response.statusCode()}}}};
}

platform::Dictionary DVABodyDictionaryFromData(const platform::Data& data, bool includeBody)
{
    // The digest and length always describe the whole data, even when the logged body is cut.
    platform::Dictionary dictionary{{"bodydigest", DVABase64EncodedString(DVAMD5DigestOfData(data))},
                                    {"bodylength", data.size()}};
    if (includeBody) {
        // std::min keeps a short body whole; a 20 KiB body logs its first 16384 bytes.
        auto length = std::min(data.size(), kDVANetworkLoggerMaximumBodyLength);
        dictionary.set("body", DVABase64EncodedString(platform::Data(data.begin(), data.begin() + length)));
    }
    return dictionary;
}

DVANetworkLogger& DVANetworkLogger::sharedInstance()
{
    // Never destroyed: workers may still log while the process exits.
    static auto* s_instance = new DVANetworkLogger;
    return *s_instance;
}

DVANetworkLogger::DVANetworkLogger()
    : m_logQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("network-logger"),
                                               platform::QualityOfService::UserInitiated))
{
}

bool DVANetworkLogger::isEnabled() const
{
    // Read on every call, so a change takes effect from the next event. A missing or false
    // "verbose_logging" turns logging off whatever the allowed setting says; otherwise that
    // setting decides, defaulting to true.
    auto verbose = DVAInjectedSettings::sharedInstance().objectForKeyedSubscript("verbose_logging");
    if (!verbose || !verbose->boolValue())
        return false;
    return DVASettingsBool("dva:network_logger:allowed", true);
}

void DVANetworkLogger::logRequestComponentsRequestOnly(const platform::URLRequest& request,
                                                       const platform::Array& components,
                                                       DVARequestOnly requestOnly)
{
    if (!isEnabled())
        return;
    // One timestamp for both events: the second says what became of the first.
    auto timestamp = eventTimestamp();
    // The excluded-headers setting is read, and the request encoded, now on the caller's thread,
    // not when the event prints.
    auto params = DVARequestDictionaryExcludingHeaders(request, DVANetworkLoggerExcludedHeaders());
    // Captures this; the constructor is private and the only instance is never destroyed, so a
    // queued block cannot outlive it.
    m_logQueue->async([this, timestamp, components, params = std::move(params), requestOnly] {
        ON_QUEUE(*m_logQueue);
        printEvent("onNetworkRequest", timestamp, components, params);
        if (requestOnly == DVARequestOnly::Yes)
            printEvent("onNetworkResponseNotLogged", timestamp, components, {});
    });
}

void DVANetworkLogger::logResponseHeaderComponents(const platform::HTTPURLResponse& response,
                                                   const platform::Array& components)
{
    if (!isEnabled())
        return;
    // The response dictionary is built here, before the hop; only printing happens on the queue.
    logEventTimestampComponentsUserInfo(
        "onNetworkResponse", eventTimestamp(), components,
        DVAResponseDictionaryFromHTTPResponse(response, DVANetworkLoggerExcludedHeaders()));
}

void DVANetworkLogger::logResponseBodyWithContentComponents(const platform::Data& data, bool withContent,
                                                            const platform::Array& components)
{
    if (!isEnabled())
        return;
    logEventTimestampComponentsUserInfo("onNetworkResponseBody", eventTimestamp(), components,
                                        DVABodyDictionaryFromData(data, withContent));
}

void DVANetworkLogger::logNetworkErrorComponents(const platform::Error& error,
                                                 const platform::Array& components)
{
    if (!isEnabled())
        return;
    logEventTimestampComponentsUserInfo(
        "onNetworkRequestError", eventTimestamp(), components,
        platform::Dictionary{{"error_description", error.localizedDescription()}});
}

void DVANetworkLogger::logEventTimestampComponentsUserInfo(std::string event, platform::Date timestamp,
                                                           platform::Array components,
                                                           platform::Dictionary userInfo)
{
    // Everything is moved into the block, so the caller's values are not shared with the queue.
    m_logQueue->async([this, event = std::move(event), timestamp, components = std::move(components),
                       userInfo = std::move(userInfo)] {
        ON_QUEUE(*m_logQueue);
        printEvent(event, timestamp, components, userInfo);
    });
}

void DVANetworkLogger::printEvent(std::string_view event, platform::Date timestamp,
                                  const platform::Array& components, const platform::Dictionary& userInfo)
{
    // The record's timestamp is in milliseconds: 1.5 seconds becomes 1500.
    platform::Dictionary record{{"timestamp", timestamp.secondsSince1970 * 1000},
                                {"event", event},
                                {"components", components},
                                {"params", userInfo}};
    auto text = dva_JSONStringPretty(record, true);
    if (text.isError())
        text = dva_JSONStringPretty(dva_JSONSafeDictionary(record), true);
    if (!text.isError())
        printMessage(text.value());
}

void DVANetworkLogger::logMessage(std::string message)
{
    m_logQueue->async([this, message = std::move(message)] {
        ON_QUEUE(*m_logQueue);
        printMessage(message);
    });
}

void DVANetworkLogger::printMessage(std::string_view message)
{
    if (message.empty())
        return;
    // 0, which is also the value when the setting is unset, means the default of 985 characters. A
    // negative setting fails the next check, and then nothing is printed, not even the begin and
    // finish lines.
    auto lineLength = DVASettingsInteger("dva:network_logger:max_line_length", 0);
    if (lineLength == 0)
        lineLength = kDVANetworkLoggerDefaultMaxLineLength;
    if (lineLength < 1)
        return;
    auto& logger = DVALogger::sharedInstance();
    // The begin, content and finish lines go out one by one. They stay together only because this
    // runs on the serial log queue.
    logger.logPublicMessage(settingsString("dva:network_logger:initial_message", "DUD Debug BEGIN"));
    auto prefix = settingsString("dva:network_logger:prefix", "DUD Debug CONTENT: ");
    for (auto piece : piecesOfLength(message, lineLength))
        logger.logPublicMessage(prefix + std::string(piece));
    logger.logPublicMessage(settingsString("dva:network_logger:final_message", "DUD Debug FINISH"));
}

void DVANetworkLogger::waitForLogging()
{
    // The empty block runs only after every block queued before it, so their lines have been
    // handed to DVALogger. DVALogger's own wait then covers the last step to the console.
    m_logQueue->sync([] {});
    DVALogger::sharedInstance().waitForLogging();
}

} // namespace ads
