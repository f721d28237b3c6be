// Fuzzes the app's phrase-file loader: each input becomes "data.json" of a temporary main bundle, which
// JsonManager reads as the app does at start-up. Every phrase it makes must be usable.

#include "app/JsonManager.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

std::filesystem::path& bundleFolder()
{
    static std::filesystem::path folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gchar* folder = g_dir_make_tmp("phrase-file-fuzzer-XXXXXX", nullptr);
    FUZZ_CHECK(folder);
    bundleFolder() = folder;
    g_free(folder);
    platform::Bundle::setMainForTesting(bundleFolder());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(bundleFolder(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(!platform::writeFileAtomically(bundleFolder() / "data.json", bytes).isError());
    auto categories = app::JsonManager::shared().loadCategories();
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
