/*
 * Checks Bundle against a throwaway tree under the temp directory, whose "resources" folder holds
 * files at the top and in sub-folders, with decoy files beside it. Cases cover lookup order and
 * name forms, names and types that try to leave the folder, and files added after the bundle is
 * made. They also cover Info.plist in XML and binary form, missing or broken, and swapping the
 * main bundle.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace platform {
namespace {

// Runs before any test below swaps the main bundle.
TEST(Bundle, MainBundleIsTheResourceFolderBesideTheExecutable)
{
    auto executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(Bundle::main().resourcePath(), executable.parent_path() / "resources");
}

class BundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart; remove_all clears a tree left by
        // an earlier run that did not finish.
        m_root = std::filesystem::temp_directory_path() / ("bundle-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        m_bundle = m_root / "resources";
        // "storyboards" is not a searched sub-folder, so its file is reachable only by a name that
        // includes the folder.
        for (auto folder : {"images", "audio", "fonts", "storyboards"})
            std::filesystem::create_directories(m_bundle / folder);
        // Each file holds its own relative path as text. "images/data.json" repeats the top-level
        // name to show which is found first, and "audio/greetings_1" has no extension.
        for (auto file : {"data.json", "Main.storyboard.json", "images/back.png", "images/SPicon_check.png",
                          "images/data.json", "audio/greetings_1.mp3", "audio/greetings_1",
                          "fonts/OpenSans-CondBold.ttf", "storyboards/Main.json", "archive.tar.gz"})
            std::ofstream(m_bundle / file) << file;
        // These sit in m_root, one level above the bundle, as targets a name leaving the bundle
        // would reach; "images/outside.png" mirrors a real sub-folder name.
        std::ofstream(m_root / "secret.txt") << "outside";
        std::filesystem::create_directories(m_root / "images");
        std::ofstream(m_root / "images" / "outside.png") << "outside";
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    void writeInfo(std::string_view bytes)
    {
        ASSERT_FALSE(writeFileAtomically(m_bundle / "Info.plist", bytes).isError());
    }

    std::filesystem::path m_root;
    std::filesystem::path m_bundle;
};

TEST_F(BundleTest, FindsResourcesByNameAndType)
{
    Bundle bundle(m_bundle);
    struct Case {
        std::string name;
        std::string type;
        std::optional<std::string> expected; // Relative to the bundle.
    };
    // "Back" shows lookup is case-sensitive. "images" with an empty type expects the sub-folder
    // itself to be found. An empty name finds nothing even though the bundle folder exists.
    const Case cases[] = {
        {"data", "json", "data.json"}, // The bundle folder comes before "images".
        {"back", "png", "images/back.png"},
        {"SPicon_check.png", "", "images/SPicon_check.png"},
        {"SPicon_check.png", "png", "images/SPicon_check.png"},
        {"greetings_1", "mp3", "audio/greetings_1.mp3"},
        {"greetings_1", "", "audio/greetings_1"},
        {"OpenSans-CondBold", "ttf", "fonts/OpenSans-CondBold.ttf"},
        {"Main.storyboard", "json", "Main.storyboard.json"},
        {"storyboards/Main", "json", "storyboards/Main.json"},
        {"archive", "tar.gz", "archive.tar.gz"},
        {"images", "", "images"},
        {"back", "jpg", std::nullopt},
        {"Back", "png", std::nullopt},
        {"missing", "mp3", std::nullopt},
        {"", "", std::nullopt},
        {"", "json", std::nullopt},
        {".png", "", std::nullopt},
    };
    for (const auto& testCase : cases) {
        auto path = bundle.pathForResource(testCase.name, testCase.type);
        // Stops the test when presence differs, so *testCase.expected below is only read when it
        // holds a value.
        ASSERT_EQ(path.has_value(), testCase.expected.has_value()) << testCase.name << " . " << testCase.type;
        if (!path)
            continue;
        EXPECT_EQ(*path, m_bundle / *testCase.expected);
        auto url = bundle.urlForResource(testCase.name, testCase.type);
        ASSERT_TRUE(url.has_value());
        // The URL must name the same file the path lookup found.
        EXPECT_EQ(url->filePath(), *path);
    }
}

TEST_F(BundleTest, RefusesNamesThatLeaveTheBundle)
{
    Bundle bundle(m_bundle);
    struct Case {
        std::string name;
        std::string type;
    };
    // "./data" and "images//back" would stay inside, yet are expected to be refused as well. The
    // strings with embedded NULs pass explicit lengths (26 and 5) so the bytes after the NUL stay
    // in them.
    const Case cases[] = {
        {"../secret", "txt"},
        {"../secret.txt", ""},
        {"..", ""},
        {"../images/outside", "png"},
        {"images/../../secret", "txt"},
        {"./data", "json"},
        {"images//back", "png"},
        {(m_root / "secret").string(), "txt"},
        {"/etc/passwd", ""},
        {"secret", "txt/../../secret.txt"},
        {"..", "/secret.txt"},
        {"data", "/../../secret.txt"},
        {std::string("data.json\0../../secret.txt", 26), ""},
        {"data", std::string("json\0", 5)},
        {"images/back.png/..", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_FALSE(bundle.pathForResource(testCase.name, testCase.type).has_value())
            << testCase.name << " . " << testCase.type;
        EXPECT_FALSE(bundle.urlForResource(testCase.name, testCase.type).has_value()) << testCase.name;
    }
}

TEST_F(BundleTest, SeesFilesAddedAfterItWasMade)
{
    Bundle bundle(m_bundle);
    // No listing is cached: each lookup asks the disk again.
    EXPECT_FALSE(bundle.pathForResource("late", "json"));
    std::ofstream(m_bundle / "late.json") << "{}";
    EXPECT_EQ(bundle.pathForResource("late", "json"), m_bundle / "late.json");
}

TEST_F(BundleTest, ReadsInfoDictionaryInEitherFormat)
{
    Dictionary info{
        {"CFBundleIdentifier", "com.tonalphrase.companion"},
        {"CFBundleShortVersionString", "1.0"},
        {"DVADelayEarlyActivities", false},
    };
    // A new Bundle each round, since a bundle loads its dictionary only once.
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        auto bytes = serializePropertyList(info, format);
        ASSERT_FALSE(bytes.isError());
        writeInfo(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        Bundle bundle(m_bundle);
        EXPECT_EQ(bundle.infoDictionary(), info);
        EXPECT_EQ(bundle.bundleIdentifier(), "com.tonalphrase.companion");
        ASSERT_NE(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), nullptr);
        EXPECT_EQ(*bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("1.0"));
        EXPECT_EQ(bundle.objectForInfoDictionaryKey("Missing"), nullptr);
    }
}

TEST_F(BundleTest, MissingOrBadInfoDictionaryIsEmpty)
{
    struct Case {
        const char* name;
        std::optional<std::string> contents;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"not a plist", "CFBundleIdentifier = x"},
        {"cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"},
        {"array root",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"identifier not a string",
         "<?xml version=\"1.0\"?><plist "
         "version=\"1.0\"><dict><key>CFBundleIdentifier</key><integer>7</integer></dict></plist>"},
    };
    for (const auto& testCase : cases) {
        // Removed first so the "missing" case really has no file; removing an absent file is not
        // an error.
        std::filesystem::remove(m_bundle / "Info.plist");
        if (testCase.contents)
            writeInfo(*testCase.contents);
        Bundle bundle(m_bundle);
        EXPECT_EQ(bundle.bundleIdentifier(), "") << testCase.name;
        // The last case parses to a dictionary with one key whose value is not a string, so one
        // entry is allowed.
        EXPECT_LE(bundle.infoDictionary().size(), 1u) << testCase.name;
    }
}

TEST_F(BundleTest, SetMainForTestingSwapsTheMainBundle)
{
    // Still valid after the swap because the store keeps every replaced bundle alive.
    const Bundle& before = Bundle::main();
    Bundle::setMainForTesting(m_bundle);
    EXPECT_EQ(Bundle::main().resourcePath(), m_bundle);
    EXPECT_EQ(Bundle::main().pathForResource("back", "png"), m_bundle / "images" / "back.png");
    // The earlier main bundle is still a valid object.
    EXPECT_NE(before.resourcePath(), m_bundle);
}

} // namespace
} // namespace platform
