/*
 * Builds and reads URLs by string work on the absolute form, then parses the result again with
 * platform::URL::parse. A local splitter and a name=value parser feed the query readers. Appending
 * keeps any adurl parameter last, and normalisation and sibling-file URLs rebuild parts of the
 * address. The only state is one regular expression, compiled on first use.
 */
#include "ads/foundation/DVAURLHelpers.h"

#include "platform/foundation/StringUtilities.h"
#include "platform/services/RegularExpression.h"

namespace ads {

namespace {

// Splits at each separator character and always yields at least one piece; adjacent separators
// give empty pieces, so "a&&b" gives "a", "", "b", and "" gives one empty piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// "name=value" with exactly one "=".
std::optional<std::pair<std::string_view, std::string_view>> nameAndValue(std::string_view piece)
{
    // "x=1=2" splits into three parts and "bad" into one, so both are rejected; "=v" is accepted
    // with an empty name.
    auto parts = split(piece, "=");
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

std::optional<std::string> queryText(const platform::URL& url)
{
    if (url.query())
        return url.query();
    // Without a parsed query, the query is the text between the first "?" and the first "#". With
    // no "#", end stays npos, which no position exceeds, so everything after "?" is taken.
    const std::string& text = url.absoluteString();
    std::size_t end = text.find('#');
    std::size_t question = text.find('?');
    if (question == std::string::npos || question > end)
        return std::nullopt;
    return text.substr(question + 1, end == std::string::npos ? std::string::npos : end - question - 1);
}

std::optional<uint16_t> defaultPort(std::string_view scheme)
{
    std::string lower = platform::lowercased(scheme);
    if (lower == "http")
        return 80;
    if (lower == "https")
        return 443;
    return std::nullopt;
}

} // namespace

std::string DVAPercentEscapedString(std::string_view text)
{
    return platform::percentEncode(text, platform::URLCharacterSet::unreserved());
}

std::optional<platform::URL> DVAURLByAppendingQueryParameters(const platform::URL& url,
                                                              const platform::Dictionary& parameters)
{
    if (parameters.isEmpty())
        return url;
    std::string text = url.absoluteString();
    // A non-empty query goes on with "&"; otherwise a new query starts with "?".
    std::string separator = url.query() && !url.query()->empty() ? "&" : "?";
    std::string adURLPart;
    // Never destroyed: queues still build URLs while the process exits.
    static const auto* adURLExpression = new platform::ErrorOr<platform::RegularExpression>(
        platform::RegularExpression::create("[&?]adurl=.*"));
    if (auto match = (*adURLExpression)->firstMatch(text)) {
        auto range = match->range();
        adURLPart = text.substr(range.location + 1);
        text.erase(range.location + 1);
        separator.clear();
    }
    for (const auto& [key, value] : parameters) {
        text += separator;
        text += key;
        // The value's description is escaped; when that comes out empty, only the bare key is
        // written.
        std::string escaped = DVAPercentEscapedString(value.description());
        if (!escaped.empty()) {
            text += '=';
            text += escaped;
        }
        separator = "&";
    }
    // Put back after all new parameters, so adurl stays last.
    if (!adURLPart.empty()) {
        text += '&';
        text += adURLPart;
    }
    auto result = platform::URL::parse(text);
    if (result.isError())
        return std::nullopt;
    return result.releaseValue();
}

platform::Dictionary DVADictionaryFromURLQuery(const platform::URL& url, bool lowerCaseNames)
{
    platform::Dictionary dictionary;
    auto query = queryText(url);
    if (!query)
        return dictionary;
    // Both "&" and ";" separate pieces. A piece without exactly one "=", or one that fails to
    // decode, is skipped on its own, and set lets a later name overwrite an earlier one.
    for (auto piece : split(*query, "&;")) {
        auto pair = nameAndValue(piece);
        if (!pair)
            continue;
        auto name = platform::percentDecode(pair->first);
        auto value = platform::percentDecode(pair->second);
        if (!name || !value)
            continue;
        // Names are lowercased after decoding, so an escaped capital is lowered too.
        dictionary.set(lowerCaseNames ? platform::lowercased(*name) : *name, *value);
    }
    return dictionary;
}

std::optional<std::vector<std::string>> DVAQueryValuesForName(const platform::URL& url, std::string_view name)
{
    // Only the parsed query is searched, split on "&" alone, and names are compared
    // case-sensitively before decoding.
    if (!url.query())
        return std::nullopt;
    std::vector<std::string> values;
    for (auto piece : split(*url.query(), "&")) {
        auto pair = nameAndValue(piece);
        if (!pair || pair->first != name)
            continue;
        if (auto value = platform::percentDecode(pair->second))
            values.push_back(std::move(*value));
    }
    // An empty list is reported as nothing, so a present result always has a front element.
    if (values.empty())
        return std::nullopt;
    return values;
}

std::optional<std::string> DVAFirstQueryValueForName(const platform::URL& url, std::string_view name)
{
    auto values = DVAQueryValuesForName(url, name);
    if (!values)
        return std::nullopt;
    return values->front();
}

bool DVAURLHasScheme(const platform::URL& url, std::string_view scheme)
{
    return platform::lowercased(url.scheme()) == platform::lowercased(scheme);
}

bool DVAURLIsHTTPOrHTTPS(const platform::URL& url)
{
    return DVAURLHasScheme(url, "http") || DVAURLHasScheme(url, "https");
}

bool DVAURLHasHost(const platform::URL& url, std::string_view host)
{
    return platform::lowercased(url.host()) == platform::lowercased(host);
}

bool DVAURLIsHTTPSOrLoopbackHTTP(const platform::URL& url)
{
    if (DVAURLHasScheme(url, "https"))
        return true;
    bool isLoopback = DVAURLHasHost(url, "127.0.0.1") || DVAURLHasHost(url, "localhost") ||
                      DVAURLHasHost(url, "::1") || DVAURLHasHost(url, "[::1]");
    return DVAURLHasScheme(url, "http") && isLoopback;
}

std::string DVAURLStringWithoutFragment(const platform::URL& url)
{
    const std::string& text = url.absoluteString();
    // Everything from the first "#" on is dropped; with no "#", find gives npos and substr keeps
    // the whole string.
    return text.substr(0, text.find('#'));
}

platform::URL DVANormalizedURL(const platform::URL& url)
{
    // A URL without a host, such as mailto, has no authority to change.
    if (url.host().empty())
        return url;
    // The fragment is stripped first, so a "#" can no longer end the authority.
    std::string text = DVAURLStringWithoutFragment(url);
    auto port = defaultPort(url.scheme());
    std::size_t authorityStart = text.find("//");
    // Only the authority gets the port: the host's text may well appear again in the path or query.
    if (!url.port() && port && authorityStart != std::string::npos) {
        authorityStart += 2;
        std::size_t authorityEnd = text.find_first_of("/?", authorityStart);
        if (authorityEnd == std::string::npos)
            authorityEnd = text.size();
        text.insert(authorityEnd, ":" + std::to_string(*port));
    }
    // All trailing slashes go, so "/path/h.com///" ends as "/path/h.com".
    std::size_t end = text.find_last_not_of('/');
    text.erase(end == std::string::npos ? 0 : end + 1);
    auto result = platform::URL::parse(text);
    // A result that fails to parse falls back to the original URL.
    return result.isError() ? url : result.releaseValue();
}

std::optional<std::string> DVAURLPathSegmentsTwoAndThree(const platform::URL& url)
{
    std::string path = url.path();
    std::vector<std::string> components;
    // A leading "/" counts as component 0, so "/a/b/c/d" gives "/", "a", "b", "c", "d" and returns
    // "b/c"; "/a/b" has only three components.
    if (!path.empty() && path.front() == '/')
        components.emplace_back("/");
    for (auto piece : split(path, "/")) {
        if (!piece.empty())
            components.emplace_back(piece);
    }
    if (components.size() < 4)
        return std::nullopt;
    return components[2] + "/" + components[3];
}

bool DVAURLMatchesAnyPattern(const platform::URL& url, const std::vector<std::string>& patterns)
{
    for (const auto& pattern : patterns) {
        // Each pattern is compiled again on every call; a pattern that fails to compile is
        // skipped, and hasMatch looks anywhere in the absolute string.
        auto expression =
            platform::RegularExpression::create(pattern, platform::CaseSensitivity::Insensitive);
        if (!expression.isError() && expression->hasMatch(url.absoluteString()))
            return true;
    }
    return false;
}

std::optional<std::vector<platform::URL>> DVAURLsFromStrings(const std::vector<std::string>& strings)
{
    std::vector<platform::URL> urls;
    for (const auto& text : strings) {
        // Unparsable strings are dropped; an empty list, or one with no parsable string, gives
        // nothing.
        auto url = platform::URL::parse(text);
        if (!url.isError())
            urls.push_back(url.releaseValue());
    }
    if (urls.empty())
        return std::nullopt;
    return urls;
}

std::optional<std::vector<std::string>> DVAStringsFromURLs(const std::vector<platform::URL>& urls)
{
    std::vector<std::string> strings;
    for (const auto& url : urls) {
        if (!url.absoluteString().empty())
            strings.push_back(url.absoluteString());
    }
    // Nothing when the list was empty or every URL had an empty absolute string.
    if (strings.empty())
        return std::nullopt;
    return strings;
}

std::optional<std::vector<platform::URL>> DVAURLsFromWhitespaceSeparatedString(std::string_view text)
{
    std::vector<std::string> parts;
    // Runs of whitespace leave empty pieces, which are dropped; all-blank text leaves no parts and
    // so gives nothing.
    for (auto piece : split(text, " \t\n\r\f\v")) {
        if (!piece.empty())
            parts.emplace_back(piece);
    }
    return DVAURLsFromStrings(parts);
}

std::optional<platform::URL> DVAURLOfSiblingFile(const platform::URL& url, std::string_view fileName)
{
    std::string host = url.host();
    // An IPv6 literal gets back the brackets host() leaves out.
    std::string origin =
        url.scheme() + "://" + (host.find(':') == std::string::npos ? host : "[" + host + "]");
    // Only the scheme, host and port form the origin, so user info, query and fragment are left
    // out.
    if (url.port())
        origin += ":" + std::to_string(*url.port());
    std::string path = url.path();
    std::size_t lastSlash = path.rfind('/');
    // The path is kept up to and including its last "/"; an empty path becomes "/", so a bare
    // server URL gets the file at its root.
    path = lastSlash == std::string::npos ? "/" : path.substr(0, lastSlash + 1);
    auto sibling = platform::URL::parse(origin + path + std::string(fileName));
    return sibling.isError() ? std::nullopt : std::optional(sibling.value());
}

} // namespace ads
