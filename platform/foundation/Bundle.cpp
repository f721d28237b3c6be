/*
 * Finds app resources on disk and reads a bundle's Info.plist. A process-wide store that is never
 * destroyed owns every bundle ever made main, and publishes the current one through an atomic
 * pointer. main() can therefore read it without the lock once its one-time set-up is done.
 * pathForResource tries each candidate file name in the bundle folder, checked by confinedPath,
 * and then in the fixed sub-folders. The info dictionary loads once per bundle and is empty after
 * any failure.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/PropertyList.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Searched in this order after the bundle folder itself.
constexpr std::string_view resourceSubfolders[] = {"images", "audio", "fonts"};

std::filesystem::path folderOfRunningExecutable()
{
    std::error_code error;
    // When the link cannot be read, the current working directory is used instead.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error);
    return executable.parent_path();
}

// Owns every main bundle the process has had. Replaced ones are kept, so references to them stay
// valid; the store itself is never destroyed, since resources may be looked up during exit.
struct BundleStore {
    Mutex mutex;
    std::vector<std::unique_ptr<Bundle>> bundles GUARDED_BY(mutex);
    std::atomic<const Bundle*> main{nullptr};

    void install(std::unique_ptr<Bundle> bundle) REQUIRES(mutex)
    {
        // Published before the move into the vector; the pointer stays valid because moving the
        // unique_ptr does not move the Bundle.
        main.store(bundle.get());
        bundles.push_back(std::move(bundle));
    }
};

BundleStore& bundleStore()
{
    static auto* store = new BundleStore;
    return *store;
}

std::vector<std::string> candidateFileNames(std::string_view name, std::string_view type)
{
    if (type.empty())
        return {std::string(name)};
    std::string suffix = "." + std::string(type);
    std::vector<std::string> names{std::string(name) + suffix};
    // Name "icon.png" with type "png" gives "icon.png.png" and then "icon.png". Name ".png" is no
    // longer than the suffix, so it gets only ".png.png".
    if (name.size() > suffix.size() && name.ends_with(suffix))
        names.emplace_back(name);
    return names;
}

Dictionary loadInfoDictionary(const std::filesystem::path& path)
{
    if (!fileExists(path))
        return {};
    auto bytes = readFile(path);
    if (bytes.isError()) {
        g_warning("Cannot read %s: %s", path.c_str(), bytes.error().localizedDescription().c_str());
        return {};
    }
    auto root = parsePropertyList(*bytes);
    if (root.isError()) {
        g_warning("Cannot parse %s: %s", path.c_str(), root.error().localizedDescription().c_str());
        return {};
    }
    if (!root->isDictionary()) {
        g_warning("%s does not hold a dictionary", path.c_str());
        return {};
    }
    return *root->asDictionary();
}

} // namespace

Bundle::Bundle(std::filesystem::path resourcePath) : m_resourcePath(std::move(resourcePath)) {}

const Bundle& Bundle::main()
{
    static std::once_flag made;
    std::call_once(made, [] {
        BundleStore& store = bundleStore();
        MutexLocker lock(store.mutex);
        // Kept when setMainForTesting ran before the first main().
        if (!store.main)
            store.install(std::make_unique<Bundle>(folderOfRunningExecutable() / "resources"));
    });
    return *bundleStore().main.load();
}

void Bundle::setMainForTesting(std::filesystem::path resourcePath)
{
    BundleStore& store = bundleStore();
    MutexLocker lock(store.mutex);
    store.install(std::make_unique<Bundle>(std::move(resourcePath)));
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name,
                                                             std::string_view type) const
{
    // The explicit length of 2 puts the NUL into the set searched for; a type holding either
    // character refuses the whole lookup.
    if (type.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    for (const auto& fileName : candidateFileNames(name, type)) {
        auto inBundle = confinedPath(m_resourcePath, fileName);
        // A refused candidate ends the lookup at once, without trying later candidates or the
        // sub-folders.
        if (!inBundle)
            return std::nullopt;
        if (fileExists(*inBundle))
            return inBundle;
        for (auto subfolder : resourceSubfolders) {
            auto path = m_resourcePath / subfolder / fileName;
            if (fileExists(path))
                return path;
        }
    }
    return std::nullopt;
}

std::optional<URL> Bundle::urlForResource(std::string_view name, std::string_view type) const
{
    auto path = pathForResource(name, type);
    if (!path)
        return std::nullopt;
    return URL::fileURL(*path);
}

const Dictionary& Bundle::infoDictionary() const
{
    // call_once makes concurrent first callers wait for a single load; the dictionary is written
    // only inside it, so later reads need no lock.
    std::call_once(m_infoDictionaryLoaded,
                   [this] { m_infoDictionary = loadInfoDictionary(m_resourcePath / "Info.plist"); });
    return m_infoDictionary;
}

const Value* Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    return infoDictionary().get(key);
}

std::string Bundle::bundleIdentifier() const
{
    const Value* identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    // A key holding another kind of value, such as an integer, also gives an empty string.
    return identifier && identifier->isString() ? *identifier->asString() : std::string();
}

} // namespace platform
