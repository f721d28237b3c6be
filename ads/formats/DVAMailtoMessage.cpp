/*
 * Parses a mailto URL into a DVAMailtoMessage and writes one back out. fromURL() keeps the
 * recipient text as written between the scheme and '?', and reads only cc, bcc, subject and body
 * from the decoded query. mailtoURL() builds a new query from those fields alone, percent-escaping
 * each value, so a round trip drops every other parameter.
 */
#include "ads/formats/DVAMailtoMessage.h"

#include "ads/foundation/DVAURLHelpers.h"
#include "platform/foundation/StringUtilities.h"

#include <string_view>

namespace ads {

namespace {

constexpr std::string_view kMailtoPrefix = "mailto:";

std::optional<std::string> stringParameter(const platform::Dictionary& parameters, const char* name)
{
    const auto* value = parameters.get(name);
    // A value that is missing or not a string reads as absent.
    return value && value->asString() ? std::optional<std::string>(*value->asString()) : std::nullopt;
}

std::vector<std::string> listParameter(const platform::Dictionary& parameters, const char* name)
{
    // Splits on every comma without trimming: "b,c" gives two items, "b,,c" keeps an empty middle
    // item, and an empty or missing value gives none.
    auto text = stringParameter(parameters, name);
    std::vector<std::string> items;
    if (!text || text->empty())
        return items;
    size_t start = 0;
    for (auto comma = text->find(','); comma != std::string::npos; comma = text->find(',', start)) {
        items.push_back(text->substr(start, comma - start));
        start = comma + 1;
    }
    // The text after the last comma, or the whole text when there is no comma.
    items.push_back(text->substr(start));
    return items;
}

} // namespace

std::optional<DVAMailtoMessage> DVAMailtoMessage::fromURL(const platform::URL& url)
{
    // Only the mailto scheme is accepted; anything else, such as https, gives null.
    if (!DVAURLHasScheme(url, "mailto"))
        return std::nullopt;
    // The recipient is cut from the raw absolute string, so its percent escapes stay as written.
    std::string text = url.absoluteString().substr(kMailtoPrefix.size());
    DVAMailtoMessage message;
    auto questionMark = text.find('?');
    // With no query, the whole remainder is the recipient, and every list and optional stays
    // empty.
    if (questionMark == std::string::npos) {
        message.recipient = std::move(text);
        return message;
    }
    message.recipient = text.substr(0, questionMark);
    // The parameters are read decoded from the URL itself, not from the raw text above.
    auto parameters = DVADictionaryFromURLQuery(url, true);
    message.ccRecipients = listParameter(parameters, "cc");
    message.bccRecipients = listParameter(parameters, "bcc");
    message.subject = stringParameter(parameters, "subject");
    message.body = stringParameter(parameters, "body");
    return message;
}

platform::URL DVAMailtoMessage::mailtoURL() const
{
    std::string query;
    auto add = [&query](std::string_view name, const std::string& value) {
        // The first parameter opens with '?' and each later one with '&'; with no fields, the
        // query stays empty and the URL ends at the recipient.
        query += query.empty() ? '?' : '&';
        query += name;
        query += '=';
        query += DVAPercentEscapedString(value);
    };
    // Fields are written in a fixed order (cc, bcc, subject, body), whatever order the original
    // address used.
    if (!ccRecipients.empty())
        add("cc", platform::joined(ccRecipients, ","));
    if (!bccRecipients.empty())
        add("bcc", platform::joined(bccRecipients, ","));
    if (subject)
        add("subject", *subject);
    if (body)
        add("body", *body);
    // The recipient came from a parsed address, so it still parses; every other part is escaped.
    auto url = platform::URL::parse(std::string(kMailtoPrefix) + recipient + query);
    // If parsing fails, the result falls back to a bare "mailto:".
    return url.isError() ? platform::URL::parse("mailto:").releaseValue() : url.releaseValue();
}

} // namespace ads
