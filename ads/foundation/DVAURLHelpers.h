#pragma once

// URL helpers the SDK uses to build request and ping URLs and read the queries of web-content
// messages. Stateless; any thread may call them. Absent input answers nothing, false or "".

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// Escapes the UTF-8 form: everything but A-Z a-z 0-9 - . _ ~ (URL-illegal characters and
// "!*'();:@&=+$,/?%#[]").
std::string DVAPercentEscapedString(std::string_view text);

// Appends each key (as given) and escaped value (its description); an empty value leaves the bare
// key. An "adurl=" parameter already in the query stays last. Nothing when the result is no URL.
std::optional<platform::URL> DVAURLByAppendingQueryParameters(const platform::URL& url,
                                                              const platform::Dictionary& parameters);

// Names and values of the query split on "&" and ";", percent escapes removed; a later name wins.
platform::Dictionary DVADictionaryFromURLQuery(const platform::URL& url, bool lowerCaseNames);

// Every value of "name=value" pieces of the query whose name is exactly `name`, unescaped; nothing
// when none matched.
std::optional<std::vector<std::string>> DVAQueryValuesForName(const platform::URL& url,
                                                              std::string_view name);
std::optional<std::string> DVAFirstQueryValueForName(const platform::URL& url, std::string_view name);

bool DVAURLHasScheme(const platform::URL& url, std::string_view scheme);
// Whether the URL goes to a web server: http or https, whatever the case.
bool DVAURLIsHTTPOrHTTPS(const platform::URL& url);
bool DVAURLHasHost(const platform::URL& url, std::string_view host);
// The file of that name in the same folder of the same server as the URL's (its query and fragment
// left out); nothing when that is no URL.
std::optional<platform::URL> DVAURLOfSiblingFile(const platform::URL& url, std::string_view fileName);
// Whether the URL is https, or plain http to this machine (the local ad server): the only addresses
// the SDK takes a script it runs, or sends a report, to.
bool DVAURLIsHTTPSOrLoopbackHTTP(const platform::URL& url);
std::string DVAURLStringWithoutFragment(const platform::URL& url);

// A key for comparing ad resource URLs: no fragment, no trailing slashes, and the scheme's default
// port written out (http 80, https 443) when the authority names none.
platform::URL DVANormalizedURL(const platform::URL& url);

// Path components 2 and 3 joined by "/" ("/" is component 0), when there are at least four.
std::optional<std::string> DVAURLPathSegmentsTwoAndThree(const platform::URL& url);

// Whether any pattern (case-insensitive) matches somewhere in the URL; bad patterns are skipped.
bool DVAURLMatchesAnyPattern(const platform::URL& url, const std::vector<std::string>& patterns);

std::optional<std::vector<platform::URL>> DVAURLsFromStrings(const std::vector<std::string>& strings);
std::optional<std::vector<std::string>> DVAStringsFromURLs(const std::vector<platform::URL>& urls);
std::optional<std::vector<platform::URL>> DVAURLsFromWhitespaceSeparatedString(std::string_view text);

} // namespace ads
