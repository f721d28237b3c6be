#pragma once

// The two character sets that split harvested text into tokens: characters that are a token each
// (ideographic and syllabic scripts) and characters that form words. Defaults can be replaced by
// settings ("/doruva/ads/character_delimited_unicode_range", "/doruva/ads/space_delimited_unicode_range":
// JSON arrays of [first code point, count]). One shared instance; any thread may use it (the sets live
// on a private serial queue).

#include "platform/dispatch/DispatchQueue.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ads {

// A set of code points as sorted, merged half-open ranges; no ranges with no predicate means the
// platform's alphanumeric set.
class DVACharacterSet {
public:
    static DVACharacterSet alphanumeric();
    // Ranges of [first, count]; counts of 0 or less are skipped.
    static DVACharacterSet withRanges(const std::vector<std::pair<int64_t, int64_t>>& ranges);

    bool contains(char32_t character) const;

private:
    bool m_isAlphanumeric{false};
    std::vector<std::pair<char32_t, char32_t>> m_ranges;
};

class DVACharacterSets {
public:
    static DVACharacterSets& sharedInstance();
    DVACharacterSets();
    ~DVACharacterSets();

    DVACharacterSet characterDelimitedSet() const;
    DVACharacterSet spaceDelimitedSet() const;
    // Rereads the settings; a malformed override falls back to the default set.
    void updateCharacterSets();

    // Nothing unless the JSON text is an array of two-number arrays.
    static std::optional<DVACharacterSet> characterSetFromRangeJSON(std::string_view text);
    static const DVACharacterSet& defaultCharacterDelimitedSet();

private:
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    DVACharacterSet m_characterDelimitedSet GUARDED_BY(*m_lockQueue);
    DVACharacterSet m_spaceDelimitedSet GUARDED_BY(*m_lockQueue);
};

} // namespace ads
