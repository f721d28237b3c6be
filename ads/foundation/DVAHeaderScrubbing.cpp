/*
 * Decides which header lines a report drops. DVAHeaderNamesToScrub lower-cases the setting's names
 * once; DVAShouldScrubHeader trims and lower-cases one name and matches it against the four fixed
 * names and that list; DVAScrubHeaderLines applies it to each line of raw text.
 */
#include "ads/foundation/DVAHeaderScrubbing.h"

#include "platform/foundation/StringUtilities.h"

#include <algorithm>

namespace ads {

std::vector<std::string> DVAHeaderNamesToScrub(const platform::Value* names)
{
    std::vector<std::string> lowered;
    // A null value or any non-array gives an empty list.
    const platform::Array* list = names ? names->asArray() : nullptr;
    if (!list)
        return lowered;
    for (const auto& name : *list) {
        // Only kept strings count toward the cap; skipped non-strings do not use it up.
        if (lowered.size() == kDVAMaximumScrubbedHeaderNames)
            break;
        if (const std::string* text = name.asString())
            lowered.push_back(platform::lowercased(*text));
    }
    return lowered;
}

bool DVAShouldScrubHeader(std::string_view name, const std::vector<std::string>& namesToScrub)
{
    // Trimming lets " x-trace " match; the comparison is on whole names, so "Cookies" is not
    // "cookie".
    std::string lowered = platform::lowercased(platform::trim(name));
    return std::find(kDVAAlwaysScrubbedHeaders.begin(), kDVAAlwaysScrubbedHeaders.end(), lowered) !=
               kDVAAlwaysScrubbedHeaders.end() ||
           std::find(namesToScrub.begin(), namesToScrub.end(), lowered) != namesToScrub.end();
}

std::string DVAScrubHeaderLines(std::string_view text, const std::vector<std::string>& namesToScrub)
{
    std::string kept;
    std::size_t start = 0;
    // The <= lets the text after the last newline, or an empty text, run once as a final line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The name is everything before the first colon; a line without a colon is always kept.
        std::size_t colon = line.find(':');
        bool scrubbed =
            colon != std::string_view::npos && DVAShouldScrubHeader(line.substr(0, colon), namesToScrub);
        if (!scrubbed) {
            kept.append(line);
            // A newline is added back only where one was, and a dropped line takes its own: "A:
            // 1\nX-Trace: 1" with x-trace gives "A: 1\n".
            if (end != std::string_view::npos)
                kept.push_back('\n');
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return kept;
}

} // namespace ads
