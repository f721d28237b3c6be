#pragma once

// A compiled regular expression (Perl syntax, UTF-8) for text that may come from outside: matching
// runs under fixed match and depth limits, so a hostile pattern or subject ends as "no match" instead
// of running away, and ill-formed UTF-8 in the subject simply does not match. Built on PCRE2, the
// engine under GLib's GRegex.
//
// Immutable after creation; a shared compiled pattern may be used from several threads at once.

#include "platform/foundation/ErrorOr.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CaseSensitivity { Sensitive, Insensitive };

class RegularExpression {
public:
    // Byte ranges in the subject: group 0 is the whole match; a group that did not take part is empty.
    struct Range {
        std::size_t location{0};
        std::size_t length{0};
    };
    struct Match {
        std::vector<std::optional<Range>> groups;

        Range range() const { return *groups[0]; }
        // The text of a group, or "" when it did not take part.
        std::string_view group(std::string_view subject, std::size_t index) const;
    };

    // Fails (domain "PlatformRegularExpressionErrorDomain", the engine's error code) when the
    // pattern does not compile.
    static ErrorOr<RegularExpression> create(std::string_view pattern,
                                             CaseSensitivity = CaseSensitivity::Sensitive);

    std::optional<Match> firstMatch(std::string_view subject, std::size_t startOffset = 0) const;
    bool hasMatch(std::string_view subject) const { return firstMatch(subject).has_value(); }

    // Every non-overlapping match, left to right, replaced by what `replacement` returns for it.
    std::string replacingMatches(std::string_view subject,
                                 const std::function<std::string(const Match&)>& replacement) const;

private:
    struct Compiled;

    explicit RegularExpression(std::shared_ptr<const Compiled> compiled) : m_compiled(std::move(compiled)) {}

    std::shared_ptr<const Compiled> m_compiled;
};

} // namespace platform
