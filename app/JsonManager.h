#pragma once

#include "app/Category.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace app {

// Reads the phrase file ("data.json" in the main bundle) into categories. Keeps nothing between calls:
// every call reads and parses the file anew. Any thread (the search screen reads it on a worker, from
// the path it found on the main thread).
class JsonManager {
public:
    static JsonManager& shared();

    // The categories by normalised name, or nothing when the file as a whole is missing, unreadable,
    // not JSON or not an object (the reason is printed). A category whose value is not a list of
    // phrase objects is skipped.
    std::optional<CategoryDictionary> loadCategories() const;
    // The same from the file at `path`; none means there is no file.
    std::optional<CategoryDictionary> loadCategories(const std::optional<std::filesystem::path>& path) const;
    // Where the phrase file is, or nothing when the main bundle has none.
    static std::optional<std::filesystem::path> phraseFilePath();
    // The same from the file's contents.
    std::optional<CategoryDictionary> parseCategories(std::string_view text) const;

private:
    JsonManager() = default;
};

} // namespace app
