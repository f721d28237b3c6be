#include "app/SearchContent.h"

#include "app/CategoryList.h"
#include "app/JsonManager.h"
#include "platform/dispatch/DispatchQueue.h"

namespace app {

namespace {

PhraseList phrasesInListOrder(const CategoryDictionary& categories)
{
    PhraseList phrases;
    for (auto& name : categoryList()) {
        auto category = categories.find(name);
        if (category == categories.end() || !category->second.phrases())
            continue;
        auto& list = *category->second.phrases();
        phrases.insert(phrases.end(), list.begin(), list.end());
    }
    return phrases;
}

} // namespace

SearchContent::SearchContent(CategoryDictionary file)
    : categories(std::move(file)), phrases(phrasesInListOrder(categories)), search(phrases)
{
}

void loadSearchContent(std::function<void(std::shared_ptr<SearchContent>)> completion)
{
    // The person is waiting for the results on screen.
    platform::DispatchQueue::global(platform::QualityOfService::UserInitiated)
        .async([completion = std::move(completion)]() mutable {
            auto content = std::make_shared<SearchContent>(
                JsonManager::shared().loadCategories().value_or(CategoryDictionary{}));
            platform::DispatchQueue::main().async(
                [completion = std::move(completion), content = std::move(content)] { completion(content); });
        });
}

} // namespace app
