// The store's metadata file the app was installed with, read for the device's request signals.

#include "ads/foundation/DVAApplication.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

namespace ads {

namespace {

// The app's documents folder: "Documents" in its per-user data folder, which stands in for the
// app's container (the metadata file sits at the container's top, beside the documents folder).
std::optional<std::filesystem::path> documentsDirectory()
{
    auto container = platform::applicationSupportDirectory();
    if (container.isError())
        return std::nullopt;
    return *container / "Documents";
}

} // namespace

std::optional<std::filesystem::path> DVAApplication::iTunesMetadataPath()
{
    auto documents = documentsDirectory();
    if (!documents)
        return std::nullopt;
    return (*documents / ".." / "iTunesMetadata.plist").lexically_normal();
}

platform::Dictionary DVAApplication::iTunesMetadataAtPath(const std::filesystem::path& path)
{
    auto bytes = platform::readFile(path);
    if (bytes.isError())
        return {};
    auto metadata = platform::parsePropertyList(std::string_view(*bytes));
    if (metadata.isError() || !metadata->isDictionary())
        return {};
    return *metadata->asDictionary();
}

const platform::Dictionary& DVAApplication::iTunesMetadata()
{
    static const auto* s_metadata = new platform::Dictionary([] {
        auto path = iTunesMetadataPath();
        return path ? iTunesMetadataAtPath(*path) : platform::Dictionary{};
    }());
    return *s_metadata;
}

} // namespace ads
