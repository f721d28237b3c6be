/*
 * Builds code-point sets from [first, count] ranges or the platform's alphanumeric test, and keeps
 * the two token-splitting sets in one shared object. The constructor starts from defaults and
 * queues a settings reread; every access to the sets runs on one private queue, and getters return
 * copies.
 */
#include "ads/foundation/DVACharacterSets.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/services/UnicodeProperties.h"

#include <algorithm>

namespace ads {

DVACharacterSet DVACharacterSet::alphanumeric()
{
    DVACharacterSet set;
    set.m_isAlphanumeric = true;
    return set;
}

DVACharacterSet DVACharacterSet::withRanges(const std::vector<std::pair<int64_t, int64_t>>& ranges)
{
    constexpr int64_t lastCodePoint = 0x10FFFF;
    DVACharacterSet set;
    // Each pair becomes a half-open range [first, first + count) with its end capped just past
    // 0x10FFFF; for example {0x30A0, 91} covers 0x30A0 up to but not including 0x30FB. Negative or
    // out-of-range starts and non-positive counts are dropped.
    for (auto [first, count] : ranges) {
        if (count <= 0 || first < 0 || first > lastCodePoint)
            continue;
        int64_t end = std::min(first + count, lastCodePoint + 1);
        set.m_ranges.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(end));
    }
    // Sorting by start, then end, is what lets contains binary-search.
    std::sort(set.m_ranges.begin(), set.m_ranges.end());
    return set;
}

bool DVACharacterSet::contains(char32_t character) const
{
    if (m_isAlphanumeric)
        return platform::isAlphanumericCharacter(character);
    // The probe has the largest possible end, so every range starting at or before the character
    // sorts before it and upper_bound stops at the first range starting after it.
    auto after =
        std::upper_bound(m_ranges.begin(), m_ranges.end(), std::pair{character, char32_t{0x10FFFF + 1}});
    // Ranges may overlap, so look back over every range starting at or before the character.
    return std::any_of(m_ranges.begin(), after, [&](const auto& range) { return character < range.second; });
}

const DVACharacterSet& DVACharacterSets::defaultCharacterDelimitedSet()
{
    // Allocated once and never freed, so the reference stays valid even during static destruction.
    static const auto* s_default = new DVACharacterSet(DVACharacterSet::withRanges({
        {0x4E00, 20941},
        {0x3400, 6582},
        {0x20000, 42711},
        {0x3300, 256},
        {0xF900, 512},
        {0x2F800, 544},
        {0x3100, 48},
        {0x31A0, 32},
        {0x3040, 96},
        {0x30A0, 91},
        {0x30FC, 4},
        {0x3200, 256},
        {0xFF66, 56},
        {0xFFA1, 60},
        {0x1B000, 256},
        {0x31F0, 16},
        {0xAC00, 11184},
        {0x1100, 256},
    }));
    return *s_default;
}

std::optional<DVACharacterSet> DVACharacterSets::characterSetFromRangeJSON(std::string_view text)
{
    auto decoded = dva_decodedJSONObject(text);
    if (decoded.isError() || !decoded->isArray())
        return std::nullopt;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (const auto& element : *decoded->asArray()) {
        const auto* pair = element.asArray();
        // One malformed element rejects the whole text; well-formed but unusable pairs, such as a
        // count of 0, are dropped later by withRanges instead.
        if (!pair || pair->size() != 2 || !(*pair)[0].isNumber() || !(*pair)[1].isNumber())
            return std::nullopt;
        ranges.emplace_back((*pair)[0].integerValue(), (*pair)[1].integerValue());
    }
    return DVACharacterSet::withRanges(ranges);
}

DVACharacterSets& DVACharacterSets::sharedInstance()
{
    static auto* s_instance = new DVACharacterSets;
    return *s_instance;
}

DVACharacterSets::DVACharacterSets()
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("character-sets"))),
      m_characterDelimitedSet(defaultCharacterDelimitedSet()),
      m_spaceDelimitedSet(DVACharacterSet::alphanumeric())
{
    // Queued, not run: until the queue reaches it the defaults stand, and any getter's sync waits
    // behind it on the same serial queue.
    updateCharacterSets();
}

DVACharacterSets::~DVACharacterSets()
{
    // The update block captures a raw this, so wait for any queued one before the members go.
    m_lockQueue->sync([] {});
}

DVACharacterSet DVACharacterSets::characterDelimitedSet() const
{
    DVACharacterSet set;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        set = m_characterDelimitedSet;
    });
    return set;
}

DVACharacterSet DVACharacterSets::spaceDelimitedSet() const
{
    DVACharacterSet set;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        set = m_spaceDelimitedSet;
    });
    return set;
}

void DVACharacterSets::updateCharacterSets()
{
    auto characterOverride = DVASettingsObject("character_delimited_unicode_range");
    auto spaceOverride = DVASettingsObject("space_delimited_unicode_range");
    m_lockQueue->async([this, characterOverride, spaceOverride] {
        ON_QUEUE(*m_lockQueue);
        // A missing override leaves the current set in place rather than resetting it to the
        // default.
        if (characterOverride) {
            m_characterDelimitedSet = characterSetFromRangeJSON(characterOverride->stringValue())
                                          .value_or(defaultCharacterDelimitedSet());
        }
        if (spaceOverride)
            m_spaceDelimitedSet = characterSetFromRangeJSON(spaceOverride->stringValue())
                                      .value_or(DVACharacterSet::alphanumeric());
    });
}

} // namespace ads
