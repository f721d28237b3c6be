#pragma once

#include "app/Category.h"

#include <optional>
#include <string_view>

namespace app {

// Reads the phrase file ("data.json" in the main bundle) into categories. Keeps nothing between calls:
// every call reads and parses the file anew. Any thread (the search screen reads it on a worker).
class JsonManager {
public:
    static JsonManager& shared();

    // The categories by normalised name, or nothing when the file as a whole is missing, unreadable,
    // not JSON or not an object (the reason is printed). A category whose value is not a list of
    // phrase objects is skipped.
    std::optional<CategoryDictionary> loadCategories() const;
    // The same from the file's contents.
    std::optional<CategoryDictionary> parseCategories(std::string_view text) const;

private:
    JsonManager() = default;
};

} // namespace app
