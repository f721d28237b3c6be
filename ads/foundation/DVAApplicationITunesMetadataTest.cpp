/*
 * Tests where DVAApplication looks for the store metadata file and how it reads that file. The
 * fixture points XDG_DATA_HOME at a per-process temporary folder, so the per-user data folder, and
 * with it the metadata path, lands there; the destructor removes that folder. Reads go through
 * iTunesMetadataAtPath rather than iTunesMetadata, which caches its first read for the whole
 * process.
 */
#include "ads/foundation/DVAApplication.h"

#include "platform/foundation/ScopedEnvironmentForTesting.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ads {
namespace {

class DVAApplicationITunesMetadataTest : public testing::Test {
protected:
    // remove_all succeeds when the folder was never created.
    ~DVAApplicationITunesMetadataTest() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path m_root =
        std::filesystem::temp_directory_path() / ("dva-metadata-" + std::to_string(::getpid()));
    platform::ScopedEnvironment m_environment{{"XDG_DATA_HOME", m_root.string()}};
};

TEST_F(DVAApplicationITunesMetadataTest, LivesBesideTheDocumentsFolderOfTheApp)
{
    auto path = DVAApplication::iTunesMetadataPath();
    ASSERT_TRUE(path);
    // "Documents/.." is normalised away, leaving the file at the top of the app's data folder.
    EXPECT_EQ(*path, m_root / "tonalPhraseCompanion" / "iTunesMetadata.plist");
}

TEST_F(DVAApplicationITunesMetadataTest, AnythingButADictionaryReadsAsEmpty)
{
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        platform::Dictionary expected;
    };
    const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    const std::vector<Case> cases{
        {"missing file", std::nullopt, {}},
        {"not a property list", "itemName = phrasebook", {}},
        {"an array", header + "<array><string>a</string></array></plist>", {}},
        {"a dictionary", header + "<dict><key>itemName</key><string>Phrasebook</string></dict></plist>",
         platform::Dictionary{{"itemName", "Phrasebook"}}},
    };
    // Each row deletes the file before writing its own, so the missing-file row never sees the
    // previous row's contents; create_directories covers the first row that writes.
    auto path = m_root / "iTunesMetadata.plist";
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(path);
        if (row.contents) {
            std::filesystem::create_directories(m_root);
            std::ofstream(path) << *row.contents;
        }
        EXPECT_EQ(DVAApplication::iTunesMetadataAtPath(path), row.expected);
    }
}

} // namespace
} // namespace ads
