/*
 * Wraps PCRE2 for UTF-8 text. create compiles a pattern in UTF mode, tolerating invalid subject
 * bytes, and attaches a match context that carries the match and depth limits; copies share both,
 * and both are freed together. firstMatch allocates fresh match data on each call and turns
 * PCRE2's offset vector into optional byte ranges. replacingMatches calls firstMatch repeatedly,
 * copying the text between matches and stepping over one UTF-8 character after an empty match.
 */
#include "platform/services/RegularExpression.h"

// Must come before the include to select the 8-bit library functions used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace platform {

namespace {

// Enough for every pattern the system uses on ad URLs and templates; catastrophic backtracking
// stops here instead of freezing the thread.
constexpr uint32_t matchLimit = 1'000'000;
constexpr uint32_t depthLimit = 10'000;

// Reads only the lead byte: 0xf0 and up begins 4 bytes, 0xe0 and up 3, 0xc0 and up 2, and anything
// else counts as 1. For example, 0xe4, the lead byte of 中, gives 3.
std::size_t utf8SequenceLength(unsigned char leadByte)
{
    if (leadByte >= 0xf0)
        return 4;
    if (leadByte >= 0xe0)
        return 3;
    if (leadByte >= 0xc0)
        return 2;
    return 1;
}

} // namespace

struct RegularExpression::Compiled {
    pcre2_code* code{nullptr};
    pcre2_match_context* matchContext{nullptr};

    ~Compiled()
    {
        pcre2_match_context_free(matchContext);
        pcre2_code_free(code);
    }
};

std::string_view RegularExpression::Match::group(std::string_view subject, std::size_t index) const
{
    // An index past the recorded groups, or a group that did not take part, gives an empty view.
    if (index >= groups.size() || !groups[index])
        return {};
    return subject.substr(groups[index]->location, groups[index]->length);
}

ErrorOr<RegularExpression> RegularExpression::create(std::string_view pattern,
                                                     CaseSensitivity caseSensitivity)
{
    // PCRE2_MATCH_INVALID_UTF lets a subject with bad UTF-8 be searched instead of rejected; only
    // its well-formed parts can match.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (caseSensitivity == CaseSensitivity::Insensitive)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto compiled = std::make_shared<Compiled>();
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                   &errorCode, &errorOffset, nullptr);
    if (!compiled->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        return Error("PlatformRegularExpressionErrorDomain", errorCode,
                     std::string(reinterpret_cast<const char*>(message)) + " at offset " +
                         std::to_string(errorOffset));
    }
    // If this fails, the already compiled code is freed by Compiled's destructor when the shared
    // pointer is released.
    compiled->matchContext = pcre2_match_context_create(nullptr);
    if (!compiled->matchContext)
        return Error("PlatformRegularExpressionErrorDomain", PCRE2_ERROR_NOMEMORY, "Out of memory.");
    pcre2_set_match_limit(compiled->matchContext, matchLimit);
    pcre2_set_depth_limit(compiled->matchContext, depthLimit);
    return RegularExpression(std::move(compiled));
}

std::optional<RegularExpression::Match> RegularExpression::firstMatch(std::string_view subject,
                                                                      std::size_t startOffset) const
{
    // An offset equal to the size is allowed, so an empty match at the very end can still be
    // found.
    if (startOffset > subject.size())
        return std::nullopt;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
        pcre2_match_data_create_from_pattern(m_compiled->code, nullptr), &pcre2_match_data_free);
    if (!matchData)
        return std::nullopt;
    int result = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             startOffset, 0, matchData.get(), m_compiled->matchContext);
    // No match, a limit reached and bad input all read as no match: callers treat outside text as data.
    if (result <= 0)
        return std::nullopt;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(matchData.get());
    Match match;
    uint32_t groupCount = pcre2_get_ovector_count(matchData.get());
    // A positive result is one more than the highest group that matched, so later groups are not
    // recorded and Match::group treats them as empty.
    for (uint32_t index = 0; index < groupCount && index < static_cast<uint32_t>(result); ++index) {
        PCRE2_SIZE start = offsets[2 * index];
        PCRE2_SIZE end = offsets[2 * index + 1];
        // An unset start, or an end before the start, becomes an absent group.
        if (start == PCRE2_UNSET || end < start)
            match.groups.emplace_back(std::nullopt);
        else
            match.groups.emplace_back(Range{start, end - start});
    }
    // Every returned match has group 0, which range() dereferences without checking.
    if (match.groups.empty() || !match.groups[0])
        return std::nullopt;
    return match;
}

std::string
RegularExpression::replacingMatches(std::string_view subject,
                                    const std::function<std::string(const Match&)>& replacement) const
{
    std::string result;
    std::size_t position = 0;
    std::size_t searchFrom = 0;
    while (auto match = firstMatch(subject, searchFrom)) {
        Range range = match->range();
        // Copies the text between the previous match's end and this match's start unchanged.
        result.append(subject.substr(position, range.location - position));
        result.append(replacement(*match));
        position = range.location + range.length;
        searchFrom = position;
        // For x* on "a中b" (5 bytes), each step inserts "-" and then copies one character. At 0 it
        // copies "a", at 1 the three bytes of 中, and at 4 "b". At 5, the end, it inserts "-" and
        // stops, giving "-a-中-b-".
        if (range.length == 0) {
            // An empty match must not be found again at the same place: copy one character and go on.
            if (position >= subject.size())
                break;
            // The min keeps a truncated sequence at the end from reading past the subject.
            std::size_t step = std::min(utf8SequenceLength(static_cast<unsigned char>(subject[position])),
                                        subject.size() - position);
            result.append(subject.substr(position, step));
            position += step;
            searchFrom = position;
        }
    }
    // The tail after the last match is kept.
    if (position < subject.size())
        result.append(subject.substr(position));
    return result;
}

} // namespace platform
