#pragma once

// Bundle: the app's resource folder, the stand-in for the phone OS's application bundle. The main
// bundle is the folder "resources" beside the running executable, which the build fills with the
// phrase file, the storyboard, Info.plist and the sub-folders "images", "audio" and "fonts".
// Resources are found by name and type in the folder itself and then in those sub-folders. Names and
// types come from data files and servers, so any that would reach outside the bundle (a ".."
// component, an absolute path, a NUL byte, a "/" in the type) find nothing.
//
// Bundles are immutable once made, apart from loading Info.plist on first use; any thread may use
// them. main() lives for the whole process; setMainForTesting() swaps in another folder, and the
// bundle it replaces stays alive so references taken from it remain valid.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Bundle {
public:
    explicit Bundle(std::filesystem::path resourcePath);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    static const Bundle& main();
    // For tests: the main bundle becomes the given folder from now on.
    static void setMainForTesting(std::filesystem::path resourcePath);

    const std::filesystem::path& resourcePath() const { return m_resourcePath; }

    // The first existing "name.type" (or "name" when the type is empty or the name already ends in
    // ".type") in the bundle folder, then in "images", "audio" and "fonts". The name may name a
    // sub-folder ("images/back") but may not leave the bundle.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<URL> urlForResource(std::string_view name, std::string_view type) const;

    // Info.plist of the bundle (XML or binary); empty when it is missing or unreadable.
    const Dictionary& infoDictionary() const;
    // Null when the key is absent.
    const Value* objectForInfoDictionaryKey(std::string_view key) const;
    // "CFBundleIdentifier" of the info dictionary; empty when it has none.
    std::string bundleIdentifier() const;

private:
    std::filesystem::path m_resourcePath;
    mutable std::once_flag m_infoDictionaryLoaded;
    mutable Dictionary m_infoDictionary;
};

} // namespace platform
