#pragma once

#include "app/Category.h"
#include "app/PhraseSearch.h"
#include "app/PhraseTextWarmUp.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// What the search screen searches: the phrase file's categories, every phrase of the category list's
// categories in list order, and the search over those phrases. Reading and indexing a large phrase
// file takes longer than a frame, so it is built on a worker thread and handed to the main thread
// whole; from then on only the main thread touches it.
struct SearchContent {
    // The phrases come in the order of the category names given.
    SearchContent(CategoryDictionary, const std::vector<std::string>& order);

    // The positions of the named categories' phrases.
    PhrasePositions inCategories(const std::vector<std::string>& names) const;
    // Of the positions given (ascending), those of phrases of the named categories.
    PhrasePositions inCategories(const PhrasePositions&, const std::vector<std::string>& names) const;

    // Where each category's phrases lie in `phrases`.
    struct CategoryRange {
        std::string name;
        std::size_t begin;
        std::size_t end;
    };

    CategoryDictionary categories;
    std::vector<CategoryRange> ranges;
    PhraseList phrases;
    PhraseSearch search;
    // What the screen's rows show, for the text warm-up: collected here, off the main thread.
    PhraseTextWarmUp::Characters characters;
};

// Reads the phrase file and builds its search off the main thread (on a thread of its own, which
// quitting the app waits for), then runs `completion` on the main queue. Without a readable phrase file
// the content is empty (the reason is printed): the screen still works, with nothing to find. Main
// thread.
void loadSearchContent(std::function<void(std::shared_ptr<SearchContent>)> completion);

} // namespace app
