/*
 * Tests the file helpers against real files in a folder named after the process id. That folder is
 * cleared before and after each test, so a run that died earlier leaves nothing in the way.
 * Application folders are checked against XDG variables, both absolute and relative. Other tests
 * cover how confinedPath rejects path escapes, atomic and exclusive writes, how reads refuse
 * non-regular files, and listing, attributes, removal and file-system space. Failures are checked
 * by domain and errno code.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/FifoForTesting.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

unsigned permissions(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask keeps the setuid, setgid and sticky bits with the permission bits, so a stray
    // special bit also fails the comparison.
    return status.st_mode & 07777;
}

class FileManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("file-manager-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
};

TEST_F(FileManagerTest, ApplicationFoldersFollowXdgAndArePrivate)
{
    using FolderFunction = ErrorOr<std::filesystem::path> (*)();
    struct Case {
        FolderFunction function;
        const char* variable;
        const char* defaultBelowHome;
    };
    const Case cases[] = {
        {applicationCachesDirectory, "XDG_CACHE_HOME", ".cache"},
        {applicationSupportDirectory, "XDG_DATA_HOME", ".local/share"},
        {applicationConfigDirectory, "XDG_CONFIG_HOME", ".config"},
    };
    for (const auto& testCase : cases) {
        auto base = m_folder / "xdg" / testCase.variable;
        {
            ScopedEnvironment environment{{testCase.variable, base.string()}};
            auto folder = testCase.function();
            ASSERT_FALSE(folder.isError()) << folder.error().localizedDescription();
            EXPECT_EQ(*folder, base / "tonalPhraseCompanion");
            EXPECT_TRUE(std::filesystem::is_directory(*folder));
            EXPECT_EQ(permissions(*folder), 0700u);
            // The base folder is made by createDirectory one level at a time with mode 0700, so it
            // is private as well.
            EXPECT_EQ(permissions(base), 0700u);

            // An existing folder keeps the mode its owner chose, read-only or not.
            for (unsigned mode : {0500u, 0755u}) {
                // An existing folder answers the early is_directory check and is never chmodded,
                // so 0500 and 0755 both survive the second call.
                ASSERT_EQ(::chmod(folder->c_str(), mode), 0);
                ASSERT_FALSE(testCase.function().isError());
                EXPECT_EQ(permissions(*folder), mode);
            }
        }
        {
            // A relative value is not a valid XDG folder; the default under the home folder is used.
            ScopedEnvironment environment{{testCase.variable, "relative/xdg"}};
            auto folder = testCase.function();
            ASSERT_FALSE(folder.isError());
            EXPECT_TRUE(folder->is_absolute());
            EXPECT_EQ(folder->string().find("relative/xdg"), std::string::npos);
            EXPECT_NE(folder->string().find(testCase.defaultBelowHome), std::string::npos) << *folder;
        }
    }
}

TEST_F(FileManagerTest, ApplicationFolderFailsWhenItCannotBeMade)
{
    std::ofstream(m_folder / "file") << "x";
    // mkdir on the file's own component fails with EEXIST and is skipped; mkdir of the application
    // folder inside it then fails with ENOTDIR.
    ScopedEnvironment environment{{"XDG_CACHE_HOME", (m_folder / "file").string()}};
    auto folder = applicationCachesDirectory();
    ASSERT_TRUE(folder.isError());
    EXPECT_EQ(folder.error().domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(folder.error().code(), ENOTDIR);
}

TEST(FileManager, ConfinedPathRefusesEscapes)
{
    struct Case {
        std::string relative;
        bool accepted;
    };
    // Only components that are exactly "." or ".." are refused, so "..data" and "a..b/c" pass;
    // "images/" fails on its empty last component.
    const Case cases[] = {
        {"data.json", true},
        {"images/back.png", true},
        {"..data", true},
        {"a..b/c", true},
        {"", false},
        {"..", false},
        {".", false},
        {"../secret", false},
        {"images/../../secret", false},
        {"images/./back.png", false},
        {"images//back.png", false},
        {"images/", false},
        {"/etc/passwd", false},
        {std::string("data.json\0.png", 14), false},
    };
    for (const auto& testCase : cases) {
        auto path = confinedPath("/bundle", testCase.relative);
        EXPECT_EQ(path.has_value(), testCase.accepted) << testCase.relative;
        if (path) {
            EXPECT_EQ(*path, std::filesystem::path("/bundle") / testCase.relative);
        }
    }
}

TEST_F(FileManagerTest, AtomicWriteReplacesWholeFilesAndLeavesNoTemporaries)
{
    auto path = m_folder / "settings.plist";
    ASSERT_FALSE(writeFileAtomically(path, "first").isError());
    EXPECT_EQ(*readFile(path), "first");
    // mkostemp creates the temporary with 0600, and the rename carries that mode to the target.
    EXPECT_EQ(permissions(path), 0600u);

    // At 300 KiB, the file needs several 64 KiB reads in readFile's loop before the zero-length
    // read ends it.
    std::string large(300 * 1024, 'x');
    ASSERT_FALSE(writeFileAtomically(path, large).isError());
    EXPECT_EQ(*readFile(path), large);
    ASSERT_FALSE(writeFileAtomically(path, std::string_view("\0binary\xff", 8)).isError());
    EXPECT_EQ(*readFile(path), std::string("\0binary\xff", 8));
    // The directory listing includes dot names, so any leftover .settings.plist.XXXXXX temporary
    // would show up here.
    EXPECT_EQ(*contentsOfDirectory(m_folder), std::vector<std::string>{"settings.plist"});

    auto intoMissingFolder = writeFileAtomically(m_folder / "missing" / "x", "data");
    ASSERT_TRUE(intoMissingFolder.isError());
    // mkostemp fails in the missing folder, and the error is reported against the target path.
    EXPECT_EQ(intoMissingFolder.error().code(), ENOENT);

    // A failed rename (the target is a non-empty folder) leaves the folder and no temporary behind.
    createDirectory(m_folder / "occupied" / "inside").value();
    // Renaming a file over a non-empty folder fails, so the temporary is unlinked before the error
    // returns.
    EXPECT_TRUE(writeFileAtomically(m_folder / "occupied", "data").isError());
    EXPECT_EQ(*contentsOfDirectory(m_folder), (std::vector<std::string>{"occupied", "settings.plist"}));
}

TEST_F(FileManagerTest, ReadFileReportsWhatWentWrong)
{
    struct Case {
        std::filesystem::path path;
        int code;
    };
    std::filesystem::create_directory(m_folder / "folder");
    ASSERT_TRUE(makeFifoForTesting(m_folder / "fifo"));
    // The links check that readFile follows them and still refuses what they point at.
    std::filesystem::create_symlink(m_folder / "fifo", m_folder / "link-to-fifo");
    std::filesystem::create_symlink("/dev/zero", m_folder / "link-to-device");
    const Case cases[] = {
        {m_folder / "missing.json", ENOENT},
        {m_folder / "folder", EISDIR},
        {m_folder / "missing" / "x", ENOENT},
        // Refused at once: a FIFO would wait for a writer, a device would never end.
        {m_folder / "fifo", EINVAL},
        {m_folder / "link-to-fifo", EINVAL},
        {m_folder / "link-to-device", EINVAL},
    };
    for (const auto& testCase : cases) {
        std::optional<ErrorOr<std::string>> read;
        // Each read runs under the FIFO helper, so a read that blocks fails the test instead of
        // hanging it; the result is set inside the callback, hence the optional.
        ASSERT_TRUE(returnsWithoutWaitingOnFifo(m_folder / "fifo", [&] { read = readFile(testCase.path); }))
            << testCase.path;
        auto& contents = *read;
        ASSERT_TRUE(contents.isError()) << testCase.path;
        EXPECT_EQ(contents.error().domain(), "NSPOSIXErrorDomain");
        EXPECT_EQ(contents.error().code(), testCase.code) << testCase.path;
        // Each message must name the path, as posixError appends it.
        EXPECT_NE(contents.error().localizedDescription().find(testCase.path.string()), std::string::npos);
    }
}

TEST_F(FileManagerTest, WriteNewFileNeverOverwrites)
{
    auto path = m_folder / "DVABoolCache_x";
    // Empty bytes skip the write loop entirely, but the file is still created with 0600.
    ASSERT_FALSE(writeNewFile(path, "").isError());
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(permissions(path), 0600u);
    std::ofstream(path) << "kept";
    auto again = writeNewFile(path, "");
    ASSERT_TRUE(again.isError());
    // O_EXCL makes open fail with EEXIST, so the existing contents stay untouched.
    EXPECT_EQ(again.error().code(), EEXIST);
    EXPECT_EQ(*readFile(path), "kept");
}

TEST_F(FileManagerTest, CreateListAttributesAndRemove)
{
    auto nested = m_folder / "ZuZid" / "images" / "cache";
    ASSERT_FALSE(createDirectory(nested).isError());
    // The second call answers from the early is_directory check without trying any mkdir.
    ASSERT_FALSE(createDirectory(nested).isError()); // Already there: fine.
    EXPECT_EQ(permissions(m_folder / "ZuZid"), 0700u);
    EXPECT_EQ(permissions(nested), 0700u);

    std::ofstream(nested / "b.png") << "12345";
    std::ofstream(nested / "a.png") << "";
    // The files are written as b then a, yet they are listed a then b, because the names are
    // sorted.
    EXPECT_EQ(*contentsOfDirectory(nested), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_TRUE(contentsOfDirectory(m_folder / "missing").isError());

    auto attributes = attributesOfItem(nested / "b.png");
    ASSERT_FALSE(attributes.isError());
    EXPECT_EQ(attributes->size, 5u);
    EXPECT_FALSE(attributes->isDirectory);
    EXPECT_NEAR(attributes->modificationDate.secondsSince1970, static_cast<double>(time(nullptr)), 60);
    EXPECT_TRUE(attributesOfItem(nested)->isDirectory);
    EXPECT_TRUE(attributesOfItem(m_folder / "missing").isError());

    std::ofstream(m_folder / "file") << "x";
    // Each mkdir along the path hits EEXIST, then the final is_directory check fails without an
    // error code, which yields ENOTDIR.
    EXPECT_EQ(createDirectory(m_folder / "file").error().code(), ENOTDIR);
    EXPECT_TRUE(createDirectory(m_folder / "file" / "below").isError());

    // A link to a folder is removed; what it points at stays.
    std::filesystem::create_directory_symlink(nested, m_folder / "link");
    // symlink_status does not follow the link, so only the link is removed.
    ASSERT_FALSE(removeItem(m_folder / "link").isError());
    EXPECT_TRUE(fileExists(nested / "b.png"));

    ASSERT_FALSE(removeItem(m_folder / "ZuZid").isError());
    EXPECT_FALSE(fileExists(m_folder / "ZuZid"));
    auto again = removeItem(m_folder / "ZuZid");
    ASSERT_TRUE(again.isError());
    // The path is gone, so symlink_status reports not_found and removeItem returns ENOENT.
    EXPECT_EQ(again.error().code(), ENOENT);
}

TEST_F(FileManagerTest, FileSystemSpace)
{
    auto space = fileSystemSpace(m_folder);
    ASSERT_FALSE(space.isError());
    EXPECT_GT(space->totalBytes, 0u);
    // freeBytes counts blocks available to unprivileged users, so it can never exceed the total.
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_TRUE(fileSystemSpace(m_folder / "missing").isError());
}

} // namespace
} // namespace platform
