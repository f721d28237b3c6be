/*
 * Turns the bundle's phrase file into a CategoryDictionary in three stages: find the path, read
 * the text, parse it. A stage that fails prints one line and yields nullopt. The shared instance
 * holds no state, so every call reads the file anew. Parsing keeps only top-level members whose
 * value is an array of objects, capitalises the first character of each key, and numbers each
 * category's phrases by their position.
 */
#include "app/JsonManager.h"

#include "app/Console.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/StringUtilities.h"

#include <algorithm>

namespace app {

namespace {

// Also true for an empty array, so a key mapped to [] becomes a category with no phrases.
bool isPhraseArray(const platform::Value& value)
{
    const platform::Array* entries = value.asArray();
    return entries &&
           std::ranges::all_of(*entries, [](const platform::Value& entry) { return entry.isDictionary(); });
}

Category makeCategory(const std::string& name, const platform::Array& entries)
{
    PhraseList phrases;
    phrases.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        phrases.push_back(std::make_shared<const Phrase>(*entries[index].asDictionary(), name, index));
    return Category(name, std::move(phrases));
}

} // namespace

JsonManager& JsonManager::shared()
{
    // A function-local static is built once, on the first call; the private constructor leaves
    // this as the only instance.
    static JsonManager manager;
    return manager;
}

std::optional<std::filesystem::path> JsonManager::phraseFilePath()
{
    return platform::Bundle::main().pathForResource("data", "json");
}

std::optional<CategoryDictionary> JsonManager::loadCategories() const
{
    return loadCategories(phraseFilePath());
}

std::optional<CategoryDictionary>
JsonManager::loadCategories(const std::optional<std::filesystem::path>& path) const
{
    if (!path) {
        printLine("no file");
        return std::nullopt;
    }
    auto text = platform::readFile(*path);
    if (text.isError()) {
        printLine(text.error().localizedDescription());
        return std::nullopt;
    }
    return parseCategories(*text);
}

std::optional<CategoryDictionary> JsonManager::parseCategories(std::string_view text) const
{
    auto root = platform::parseJson(text);
    if (root.isError()) {
        printLine(root.error().localizedDescription());
        return std::nullopt;
    }
    const platform::Dictionary* members = root->asDictionary();
    if (!members) {
        printLine("JSON is invalid");
        return std::nullopt;
    }

    CategoryDictionary categories;
    for (auto& [key, value] : *members) {
        // A category that is not a list of phrase entries cannot be numbered into sound names; it is
        // left out rather than guessed at.
        if (!isPhraseArray(value))
            continue;
        std::string name = platform::capitalizeFirst(key);
        // Two keys that capitalise to the same name keep the category iterated later, since
        // insert_or_assign overwrites.
        categories.insert_or_assign(name, makeCategory(name, *value.asArray()));
    }
    return categories;
}

} // namespace app
