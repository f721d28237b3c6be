/*
 * Builds the search screen's content from a parsed phrase file on a worker thread. The categories
 * are laid end to end in list order into one phrase list, with a name and half-open range recorded
 * for each, and the search and the warm-up characters are built over that list. `inCategories`
 * narrows a search to chosen categories by walking those ranges, and `loadSearchContent` hands the
 * finished content to the main queue.
 */
#include "app/SearchContent.h"

#include "app/CategoryList.h"
#include "app/JsonManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WarmUp.h"

#include <algorithm>

namespace app {

namespace {

// Ranges follow one another without gaps. For example, order {A, B} with 3 and 2 phrases gives A
// [0,3) and B [3,5). Names missing from the file, or without phrases, get no range, so later
// ranges close up.
std::vector<SearchContent::CategoryRange> rangesInOrder(const CategoryDictionary& categories,
                                                        const std::vector<std::string>& order)
{
    std::vector<SearchContent::CategoryRange> ranges;
    std::size_t end = 0;
    for (auto& name : order) {
        auto category = categories.find(name);
        if (category == categories.end() || !category->second.phrases())
            continue;
        std::size_t begin = end;
        end += category->second.phrases()->size();
        ranges.push_back({name, begin, end});
    }
    return ranges;
}

PhraseList phrasesOf(const CategoryDictionary& categories,
                     const std::vector<SearchContent::CategoryRange>& ranges)
{
    PhraseList phrases;
    // The last range's end is the total phrase count, so a single reservation is enough.
    phrases.reserve(ranges.empty() ? 0 : ranges.back().end);
    for (auto& range : ranges) {
        // Each range's name was found in `rangesInOrder`, so `at` and the dereference find a
        // category with phrases.
        auto& list = *categories.at(range.name).phrases();
        phrases.insert(phrases.end(), list.begin(), list.end());
    }
    return phrases;
}

} // namespace

// Each initializer reads members declared before it in the header (categories, ranges, phrases,
// search, then characters), so that declaration order must be kept.
SearchContent::SearchContent(CategoryDictionary file, const std::vector<std::string>& order)
    : categories(std::move(file)), ranges(rangesInOrder(categories, order)),
      phrases(phrasesOf(categories, ranges)), search(phrases),
      characters(PhraseTextWarmUp::charactersOf(categories))
{
}

PhrasePositions SearchContent::inCategories(const std::vector<std::string>& names) const
{
    PhrasePositions kept;
    for (auto& range : ranges) {
        if (std::ranges::find(names, range.name) == names.end())
            continue;
        // Ranges ascend, so the result ascends as well; a name that appears twice in `names` adds
        // its phrases only once.
        for (std::size_t position = range.begin; position < range.end; ++position)
            kept.push_back(position);
    }
    return kept;
}

PhrasePositions SearchContent::inCategories(const PhrasePositions& positions,
                                            const std::vector<std::string>& names) const
{
    PhrasePositions kept;
    auto position = positions.begin();
    // Both ascend, so one walk over each.
    for (auto& range : ranges) {
        if (std::ranges::find(names, range.name) == names.end())
            continue;
        // The search starts from where the last range stopped. For example, with positions {1,4},
        // ranges A [0,3) and B [3,5), and names {B}, A is skipped, the search lands on 4, and 4 is
        // kept.
        position = std::lower_bound(position, positions.end(), range.begin);
        for (; position != positions.end() && *position < range.end; ++position)
            kept.push_back(*position);
    }
    return kept;
}

void loadSearchContent(std::function<void(std::shared_ptr<SearchContent>)> completion)
{
    // Found here, so the worker depends on nothing that quitting the app might take down under it; and
    // quitting waits for it.
    platform::startOneOffWork([path = JsonManager::phraseFilePath(), order = categoryList(),
                               completion = std::move(completion)]() mutable {
        auto content = std::make_shared<SearchContent>(
            JsonManager::shared().loadCategories(path).value_or(CategoryDictionary{}), order);
        // Completion runs on the main queue, after which only the main thread uses the content.
        platform::DispatchQueue::main().async(
            [completion = std::move(completion), content = std::move(content)] { completion(content); });
    });
}

} // namespace app
