#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Runs everything the default main context has ready, as one turn of the app's main loop would.
void drainMainContext()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char* folder = g_dir_make_tmp("UserDefaultsTest-XXXXXX", nullptr);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        g_free(folder);
    }
    void TearDown() override
    {
        drainMainContext();
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path file() const { return m_folder / UserDefaults::fileName; }

    std::vector<std::string> folderContents() const { return contentsOfDirectory(m_folder).value(); }

    void writeRawFile(std::string_view bytes) const
    {
        ASSERT_FALSE(writeFileAtomically(file(), bytes).isError());
    }

    std::filesystem::path m_folder;
};

TEST_F(UserDefaultsTest, TypedGettersReadValuesAsThePhoneOSDoes)
{
    UserDefaults defaults(file());
    defaults.setStringForKey("12abc", "text");
    defaults.setDoubleForKey(2.75, "double");
    defaults.setBoolForKey(true, "bool");
    defaults.setObjectForKey(Array{1, 2}, "array");
    defaults.setObjectForKey(Dictionary{{"k", "v"}}, "dictionary");

    EXPECT_EQ(defaults.integerForKey("text"), 12);
    EXPECT_TRUE(defaults.boolForKey("text"));
    EXPECT_EQ(defaults.integerForKey("double"), 2);
    EXPECT_EQ(defaults.stringForKey("double"), "2.75");
    EXPECT_EQ(defaults.integerForKey("bool"), 1);
    EXPECT_EQ(defaults.stringForKey("bool"), "1");
    EXPECT_EQ(defaults.stringForKey("array"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("array"), 0);
    EXPECT_EQ(defaults.arrayForKey("array"), (Array{1, 2}));
    EXPECT_EQ(defaults.arrayForKey("dictionary"), std::nullopt);
    EXPECT_EQ(defaults.dictionaryForKey("dictionary"), (Dictionary{{"k", "v"}}));

    // Absent keys read as nothing, false and 0.
    EXPECT_EQ(defaults.objectForKey("missing"), std::nullopt);
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.doubleForKey("missing"), 0);

    // Setting null removes; a value with no property-list form is refused and changes nothing.
    defaults.setObjectForKey(Value(), "text");
    EXPECT_EQ(defaults.objectForKey("text"), std::nullopt);
    testing::internal::CaptureStderr();
    defaults.setObjectForKey(Array{Rect{0, 0, 1, 1}}, "array");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(defaults.arrayForKey("array"), (Array{1, 2}));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerForUnsetKeysAndAreNeverSaved)
{
    {
        UserDefaults defaults(file());
        defaults.registerDefaults({{"interval", 10.0}, {"capacity", 10}});
        defaults.registerDefaults({{"capacity", 20}});
        EXPECT_EQ(defaults.integerForKey("capacity"), 20);
        defaults.setIntegerForKey(5, "capacity");
        EXPECT_EQ(defaults.integerForKey("capacity"), 5);
        defaults.removeObjectForKey("capacity");
        EXPECT_EQ(defaults.integerForKey("capacity"), 20);
        EXPECT_EQ(defaults.doubleForKey("interval"), 10.0);
        defaults.setBoolForKey(true, "saved");
        ASSERT_FALSE(defaults.synchronize().isError());
    }
    UserDefaults reloaded(file());
    EXPECT_TRUE(reloaded.boolForKey("saved"));
    EXPECT_EQ(reloaded.objectForKey("interval"), std::nullopt);
}

TEST_F(UserDefaultsTest, ChangesInOneMainLoopTurnMakeOneFileWrite)
{
    UserDefaults defaults(file());
    for (int index = 0; index < 10000; ++index)
        defaults.setIntegerForKey(index, "key" + std::to_string(index % 100));
    EXPECT_EQ(defaults.fileWriteCount(), 0u);
    EXPECT_FALSE(fileExists(file()));

    drainMainContext();
    EXPECT_EQ(defaults.fileWriteCount(), 1u);
    EXPECT_EQ(UserDefaults(file()).integerForKey("key99"), 9999);

    // Setting what is already stored is no change; a real change writes once more.
    defaults.setIntegerForKey(9999, "key99");
    drainMainContext();
    EXPECT_EQ(defaults.fileWriteCount(), 1u);
    defaults.setIntegerForKey(1, "key99");
    defaults.removeObjectForKey("key0");
    drainMainContext();
    EXPECT_EQ(defaults.fileWriteCount(), 2u);

    // synchronize() writes at once, and the idle write that follows finds nothing left to do.
    defaults.setStringForKey("now", "key1");
    ASSERT_FALSE(defaults.synchronize().isError());
    EXPECT_EQ(defaults.fileWriteCount(), 3u);
    drainMainContext();
    EXPECT_EQ(defaults.fileWriteCount(), 3u);
    UserDefaults reloaded(file());
    EXPECT_EQ(reloaded.stringForKey("key1"), "now");
    EXPECT_EQ(reloaded.objectForKey("key0"), std::nullopt);
}

TEST_F(UserDefaultsTest, ChangesFromOtherThreadsAreSavedByTheMainLoop)
{
    UserDefaults defaults(file());
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&defaults, thread] {
            for (int index = 0; index < 250; ++index)
                defaults.setIntegerForKey(index, "thread" + std::to_string(thread));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    drainMainContext();
    UserDefaults reloaded(file());
    for (int thread = 0; thread < 4; ++thread)
        EXPECT_EQ(reloaded.integerForKey("thread" + std::to_string(thread)), 249);
}

TEST_F(UserDefaultsTest, UnreadableFileIsMovedAsideAndReported)
{
    Data binary =
        serializePropertyList(Dictionary{{"a", 1}, {"b", "two"}}, PropertyListFormat::Binary).value();
    const std::string cases[] = {
        "not a property list",
        std::string(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(binary.size() / 2)),
        [] {
            Data array = serializePropertyList(Array{1}, PropertyListFormat::Binary).value();
            return std::string(array.begin(), array.end());
        }(),
    };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
        writeRawFile(contents);

        testing::internal::CaptureStderr();
        UserDefaults defaults(file());
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("moved it to"), std::string::npos) << message;
        EXPECT_EQ(defaults.objectForKey("a"), std::nullopt);

        // The damaged file is kept byte for byte under a timestamped name.
        std::vector<std::string> names = folderContents();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with("UserDefaults.plist.corrupt-")) << names[0];
        EXPECT_EQ(readFile(m_folder / names[0]).value(), contents);

        // The store works from then on.
        defaults.setIntegerForKey(7, "fresh");
        ASSERT_FALSE(defaults.synchronize().isError());
        EXPECT_EQ(UserDefaults(file()).integerForKey("fresh"), 7);
    }
}

TEST_F(UserDefaultsTest, StoredValuesThatCannotBeSavedAreSetAsideWithoutBlockingLaterSaves)
{
    using namespace std::string_literals;
    Data binary = serializePropertyList(
                      Dictionary{{"kept", 1}, {"bad#key", "v"}, {"nested", Dictionary{{"x", "bad#value"}}}},
                      PropertyListFormat::Binary)
                      .value();
    // Binary property lists keep ASCII strings as they are, so NUL bytes can be put in by hand; the
    // reader accepts them, but no property list can be written with them.
    std::string contents(binary.begin(), binary.end());
    contents[contents.find("bad#key") + 3] = '\0';
    contents[contents.find("bad#value") + 3] = '\0';
    writeRawFile(contents);

    testing::internal::CaptureStderr();
    UserDefaults defaults(file());
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("moved it to"), std::string::npos) << message;
    EXPECT_EQ(defaults.integerForKey("kept"), 1);
    EXPECT_EQ(defaults.objectForKey("nested"), std::nullopt);
    std::vector<std::string> names = folderContents();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(readFile(m_folder / names[0]).value(), contents);

    testing::internal::CaptureStderr();
    defaults.setIntegerForKey(3, "a\0b"s);
    message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("refused"), std::string::npos) << message;
    EXPECT_EQ(defaults.objectForKey("a\0b"s), std::nullopt);

    defaults.setIntegerForKey(2, "later");
    ASSERT_FALSE(defaults.synchronize().isError());
    UserDefaults reloaded(file());
    EXPECT_EQ(reloaded.integerForKey("kept"), 1);
    EXPECT_EQ(reloaded.integerForKey("later"), 2);
}

TEST_F(UserDefaultsTest, TornTemporaryFileFromACrashIsIgnored)
{
    {
        UserDefaults defaults(file());
        defaults.setStringForKey("kept", "value");
        ASSERT_FALSE(defaults.synchronize().isError());
    }
    // A crash between writing the temporary file and renaming it leaves a partial file beside the real one.
    Data binary = serializePropertyList(Dictionary{{"value", "lost"}}, PropertyListFormat::Binary).value();
    ASSERT_FALSE(
        writeNewFile(m_folder / ".UserDefaults.plist.Ab12Cd",
                     std::string_view(reinterpret_cast<const char*>(binary.data()), binary.size() / 2))
            .isError());

    testing::internal::CaptureStderr();
    UserDefaults reloaded(file());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reloaded.stringForKey("value"), "kept");
}

// A child process stands in for the app: it saves, then dies without warning.
TEST_F(UserDefaultsTest, NothingSynchronizedIsLostWhenTheProcessDies)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        UserDefaults defaults(file());
        defaults.setStringForKey("first", "synchronized");
        if (defaults.synchronize().isError())
            _exit(1);
        (void)!write(pipeEnds[1], "1", 1);
        // Keep rewriting the file until killed, so the kill lands in the middle of some write.
        std::string blob(64 * 1024, 'x');
        for (std::int64_t round = 0;; ++round) {
            defaults.setIntegerForKey(round, "round");
            defaults.setStringForKey(blob + std::to_string(round), "blob");
            if (defaults.synchronize().isError())
                _exit(1);
            if (round == 5)
                (void)!write(pipeEnds[1], "2", 1);
        }
    }
    close(pipeEnds[1]);
    char signal[2] = {};
    ASSERT_EQ(read(pipeEnds[0], &signal[0], 1), 1);
    ASSERT_EQ(read(pipeEnds[0], &signal[1], 1), 1);
    close(pipeEnds[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    testing::internal::CaptureStderr();
    UserDefaults reloaded(file());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reloaded.stringForKey("synchronized"), "first");
    EXPECT_GE(reloaded.integerForKey("round"), 5);
    // The file is one whole save: its blob belongs to its round.
    EXPECT_EQ(reloaded.stringForKey("blob"),
              std::string(64 * 1024, 'x') + std::to_string(reloaded.integerForKey("round")));
}

TEST_F(UserDefaultsTest, UnsynchronizedChangesDieWithTheProcess)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefaults defaults(file());
        defaults.setStringForKey("first", "synchronized");
        if (defaults.synchronize().isError())
            _exit(1);
        defaults.setStringForKey("second", "unsynchronized");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    UserDefaults reloaded(file());
    EXPECT_EQ(reloaded.stringForKey("synchronized"), "first");
    EXPECT_EQ(reloaded.objectForKey("unsynchronized"), std::nullopt);
}

TEST_F(UserDefaultsTest, StandardStoreSavesItsChangesAtExit)
{
    // The child exits normally and flushes its copy of our output buffers; empty them first.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
        UserDefaults& defaults = UserDefaults::standard();
        // The store was made earlier in this process for another folder; do not touch it.
        if (!defaults.filePath().string().starts_with(m_folder.string()))
            _exit(2);
        defaults.setStringForKey("at exit", "saved");
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "the standard store already exists in this process";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    UserDefaults reloaded(m_folder / "tonalPhraseCompanion" / UserDefaults::fileName);
    EXPECT_EQ(reloaded.stringForKey("saved"), "at exit");
}

// Only the path is checked: the standard store is made once per process, from the environment of that
// moment, and writing it here would touch the real settings of whoever runs the test.
TEST(UserDefaultsStandardTest, LivesInTheAppsConfigFolder)
{
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(&defaults, &UserDefaults::standard());
    EXPECT_EQ(defaults.filePath(), applicationConfigDirectory().value() / "UserDefaults.plist");
}

} // namespace
} // namespace platform
