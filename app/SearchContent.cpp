#include "app/SearchContent.h"

#include "app/CategoryList.h"
#include "app/JsonManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WarmUp.h"

namespace app {

namespace {

PhraseList phrasesInOrder(const CategoryDictionary& categories, const std::vector<std::string>& order)
{
    PhraseList phrases;
    for (auto& name : order) {
        auto category = categories.find(name);
        if (category == categories.end() || !category->second.phrases())
            continue;
        auto& list = *category->second.phrases();
        phrases.insert(phrases.end(), list.begin(), list.end());
    }
    return phrases;
}

} // namespace

SearchContent::SearchContent(CategoryDictionary file, const std::vector<std::string>& order)
    : categories(std::move(file)), phrases(phrasesInOrder(categories, order)), search(phrases)
{
}

void loadSearchContent(std::function<void(std::shared_ptr<SearchContent>)> completion)
{
    // Found here, so the worker depends on nothing that quitting the app might take down under it; and
    // quitting waits for it.
    platform::startOneOffWork([path = JsonManager::phraseFilePath(), order = categoryList(),
                               completion = std::move(completion)]() mutable {
        auto content = std::make_shared<SearchContent>(
            JsonManager::shared().loadCategories(path).value_or(CategoryDictionary{}), order);
        platform::DispatchQueue::main().async(
            [completion = std::move(completion), content = std::move(content)] { completion(content); });
    });
}

} // namespace app
