// Fuzzes the app's phrase-file parser with each input as the contents of "data.json", as JsonManager
// reads it at start-up. Every phrase it makes must be usable. The input never touches the disk: the
// file read is the platform's, and a write per input would spend the run in fsync.

#include "app/JsonManager.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto categories = app::JsonManager::shared().parseCategories(text);
    if (!categories)
        return 0;
    for (const auto& [name, category] : *categories) {
        FUZZ_CHECK(category.name() == name);
        FUZZ_CHECK(category.phrases());
        for (const auto& phrase : *category.phrases()) {
            FUZZ_CHECK(phrase);
            FUZZ_CHECK(phrase->category() == name);
            FUZZ_CHECK(phrase->sound() && phrase->sound()->starts_with(name));
        }
    }
    return 0;
}
