#pragma once

// URL templates: a placeholder is a name between two "@" ("@name@"); "@@" stands for a literal "@".
// A placeholder counts only when its opening "@" follows an even run of "@", so escaped pairs are
// never taken for one. Stateless; any thread may call them.

#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ads {

// Replaces every placeholder whose name matches `namePattern` (a regular expression) with `value`
// as given. A pattern that does not compile leaves the template unchanged.
void DVAReplaceTemplatePlaceholder(std::string& text, std::string_view namePattern, std::string_view value);
// Replaces, in one pass, every placeholder named in `values` with its value as given; other
// placeholders stay. An inserted value is never read again for placeholders, whatever it holds.
void DVAReplaceTemplatePlaceholders(std::string& text,
                                    const std::map<std::string, std::string, std::less<>>& values);
// Replaces every remaining placeholder with "".
void DVARemoveTemplatePlaceholders(std::string& text);
// "@@" → "@".
void DVAUnescapeTemplateAtSigns(std::string& text);
// The whole expansion: each value's "@" doubled and put in for its name (taken verbatim as the
// pattern), the rest removed, escaped at signs unescaped. String values are used as they are,
// others by their description.
void DVASubstituteTemplatePlaceholders(std::string& text, const platform::Dictionary& values);

} // namespace ads
