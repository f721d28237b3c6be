#include "ads/foundation/DVAFiles.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAFolderHoldingProcess.h"
#include "ads/foundation/DVAJSON.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ads {
namespace {

class DVAFilesTest : public testing::Test {
protected:
    DVAFilesTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-files-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()},
                         {"XDG_DATA_HOME", (m_root / "data").string()}})
    {
    }
    ~DVAFilesTest() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
};

TEST_F(DVAFilesTest, FoldersArePrivateAndConfined)
{
    auto cache = DVACacheDirectoryURL("videos");
    ASSERT_FALSE(cache.isError());
    EXPECT_EQ(*cache, m_root / "cache" / "tonalPhraseCompanion" / "ZuZid" / "videos");
    struct stat status {};
    ASSERT_EQ(::stat(cache->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(DVACacheDirectoryURL("../escape").error().code(), 11);

    auto temporary = DVATemporaryDirectoryURL(false);
    ASSERT_FALSE(temporary.isError());
    EXPECT_FALSE(platform::fileExists(*temporary));
    EXPECT_TRUE(platform::fileExists(*DVATemporaryDirectoryURL(true)));
    EXPECT_EQ(temporary->parent_path(), m_root / "cache" / "tonalPhraseCompanion");
}

// The folders are nearly always there and are not made again each time; one that went while the
// app runs (the person cleared the caches) is made again, as private as before.
TEST_F(DVAFilesTest, ACacheFolderRemovedWhileRunningIsMadeAgain)
{
    auto videos = DVACacheDirectoryURL("videos").value();
    const std::filesystem::path removed[] = {videos, videos.parent_path(), m_root / "cache"};
    for (const auto& folder : removed) {
        SCOPED_TRACE(folder.string());
        std::filesystem::remove_all(folder);
        auto again = DVACacheDirectoryURL("videos");
        ASSERT_FALSE(again.isError());
        EXPECT_EQ(*again, videos);
        struct stat status {};
        ASSERT_EQ(::stat(videos.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        ASSERT_EQ(::stat(videos.parent_path().parent_path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

// Processes sharing the cache folder each keep their own folder, which they hold while they run: a
// process starting up deletes what no running process holds, whatever its name (a running process may
// have been given an ended one's number), never the files of one that runs.
TEST_F(DVAFilesTest, AProcessKeepsItsFilesInItsOwnFolderAndClearsOnlyWhatEndedProcessesLeft)
{
    pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    auto shared = DVACacheDirectoryURL("Downloads").value();
    DVAFolderHoldingProcess running(shared, "download_0.cache");
    ASSERT_TRUE(running.holdsItsFolder());
    const std::pair<std::string, bool> folders[] = {
        // A running process's number, on a folder it does not hold: an ended process had the number.
        {std::to_string(::getppid()), false},
        {std::to_string(ended), false},
        // An earlier process with this one's number, no number at all.
        {std::to_string(::getpid()), false},
        {"0", false},
    };
    for (const auto& [name, kept] : folders) {
        std::filesystem::create_directories(shared / name);
        ASSERT_FALSE(platform::writeFileAtomically(shared / name / "download_0.cache", "left").isError())
            << name;
    }
    // A file is no process's folder.
    ASSERT_FALSE(platform::writeFileAtomically(shared / "download_0.cache", "left").isError());

    auto own = DVAProcessCacheDirectoryURL("Downloads");
    ASSERT_FALSE(own.isError());
    EXPECT_EQ(*own, shared / std::to_string(::getpid()));
    EXPECT_TRUE(std::filesystem::is_directory(*own));
    EXPECT_FALSE(platform::fileExists(*own / "download_0.cache"));
    for (const auto& [name, kept] : folders) {
        // Braced: the check is itself an if-else, which gcc would take for a dangling else.
        if (name != std::to_string(::getpid())) {
            EXPECT_EQ(platform::fileExists(shared / name), kept) << name;
        }
    }
    EXPECT_FALSE(platform::fileExists(shared / "download_0.cache"));
    EXPECT_TRUE(platform::fileExists(running.file()));
    // Only the first call clears.
    ASSERT_FALSE(platform::writeFileAtomically(*own / "download_0.cache", "this run").isError());
    ASSERT_FALSE(platform::writeFileAtomically(shared / "download_1.cache", "left").isError());
    EXPECT_EQ(DVAProcessCacheDirectoryURL("Downloads").value(), *own);
    EXPECT_TRUE(platform::fileExists(*own / "download_0.cache"));
    EXPECT_TRUE(platform::fileExists(shared / "download_1.cache"));
}

// A process's own folder is held while it runs: another process that starts and clears the folder
// leaves it, even one removed and made again while the process runs.
TEST_F(DVAFilesTest, AProcessHoldsItsOwnFolderForAsLongAsItRuns)
{
    auto own = DVAProcessCacheDirectoryURL("Held").value();
    int other = ::open(own.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "another process's cleaning would take it";
    ::close(other);

    std::filesystem::remove_all(own);
    EXPECT_EQ(DVAProcessCacheDirectoryURL("Held").value(), own);
    other = ::open(own.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "made again, it is held again";
    ::close(other);
}

TEST_F(DVAFilesTest, FileURLsFromOutsideReachOnlyTheCacheFolder)
{
    auto folder = DVACacheDirectoryURL().value();
    std::filesystem::create_directories(folder / "videos");
    std::filesystem::create_directories(m_root / "secret");
    std::filesystem::create_symlink(m_root / "secret", folder / "out");
    std::filesystem::create_symlink(m_root / "secret" / "key", folder / "key-link");
    auto fileURL = [](const std::filesystem::path& path) { return "file://" + path.string(); };
    struct Case {
        std::string fileURL;
        std::optional<std::filesystem::path> file;
    };
    const Case cases[] = {
        {fileURL(folder / "videos" / "a.dcache"), folder / "videos" / "a.dcache"},
        {fileURL(folder / "b"), folder / "b"},
        {fileURL(folder / "videos" / ".." / "b"), std::nullopt},
        {fileURL(folder / "out" / "key"), std::nullopt},
        {fileURL(folder / "key-link"), std::nullopt},
        {fileURL(folder), std::nullopt},
        {fileURL(m_root / "secret" / "key"), std::nullopt},
        {"https://a.test/b", std::nullopt},
        {"videos/a.dcache", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.fileURL);
        EXPECT_EQ(DVACacheFileFromFileURL(testCase.fileURL), testCase.file);
    }
}

TEST_F(DVAFilesTest, PersistentBooleansAreEmptyFiles)
{
    EXPECT_FALSE(DVABoolCacheValue("auto_init"));
    DVABoolCacheSetValue("auto_init", false);
    DVABoolCacheSetValue("auto_init", true);
    DVABoolCacheSetValue("auto_init", true);
    EXPECT_TRUE(DVABoolCacheValue("auto_init"));
    auto names = platform::contentsOfDirectory(*DVACacheDirectoryURL());
    ASSERT_FALSE(names.isError());
    ASSERT_EQ(names->size(), 1u);
    EXPECT_EQ(names->front(), "DVABoolCache_6e2a318c4a5db5010024ccb1b479a9c0");
    EXPECT_EQ(platform::attributesOfItem(*DVACacheDirectoryURL() / names->front())->size, 0u);
    DVABoolCacheSetValue("auto_init", false);
    EXPECT_FALSE(DVABoolCacheValue("auto_init"));
    EXPECT_FALSE(DVABoolCacheValue(std::nullopt));
    DVABoolCacheSetValue(std::nullopt, true);
}

TEST_F(DVAFilesTest, DiskSpaceIsReported)
{
    auto space = DVADiskSpaceDictionary();
    ASSERT_FALSE(space.isError());
    EXPECT_GT(space->valueForKey("disk_total_bytes").integerValue(), 0);
    EXPECT_TRUE(space->contains("disk_free_bytes"));
}

TEST(DVAJSONTest, WritesOnlyJSONObjects)
{
    platform::Value object(platform::Dictionary{{"a", platform::Array{1, "x"}}});
    EXPECT_EQ(*dva_JSONStringPretty(object, false), R"({"a":[1,"x"]})");
    EXPECT_NE(dva_JSONStringPretty(object, true)->find('\n'), std::string::npos);
    EXPECT_EQ(DVAJSONStringFromObject(platform::Value("bare"), platform::JsonStyle::Compact)
                  .error()
                  .localizedDescription(),
              "Invalid JSON object.");
    platform::Value unsafe(platform::Dictionary{{"d", platform::Date{0}}});
    EXPECT_TRUE(DVAJSONStringFromObject(unsafe, platform::JsonStyle::Compact).isError());
    EXPECT_TRUE(DVAJSONSafeObject(unsafe).asDictionary()->get("d")->isString());
    EXPECT_EQ(*dva_decodedJSONObject("\"bare\""), platform::Value("bare"));
    EXPECT_TRUE(dva_decodedJSONObject("{").isError());
}

} // namespace
} // namespace ads
