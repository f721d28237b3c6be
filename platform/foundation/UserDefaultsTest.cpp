#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FifoForTesting.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Turns the main loop until the condition holds or a real-time watchdog expires; for saves made by the
// store's own writer thread.
bool turnUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        drainMainContext();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Saves run as soon as the main loop hands them off, so a test sees the file once it has drained the loop.
void runSavesInline(std::function<void()> save)
{
    save();
}

// Root passes every permission check whatever the mode; for as long as this lives, the calling thread (and
// the threads it starts) checks permissions as the folder's owner would. Does nothing for other users.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_changed = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_changed)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed{false};
};

std::size_t occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t found = text.find(part); found != std::string_view::npos;
         found = text.find(part, found + 1))
        ++count;
    return count;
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
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reloaded(file());
    EXPECT_TRUE(reloaded.boolForKey("saved"));
    EXPECT_EQ(reloaded.objectForKey("interval"), std::nullopt);
}

TEST_F(UserDefaultsTest, ChangesInOneMainLoopTurnMakeOneFileWrite)
{
    UserDefaults defaults(file(), runSavesInline);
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
    ASSERT_TRUE(defaults.synchronize());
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
    ASSERT_TRUE(turnUntil([&] { return defaults.fileWriteCount() > 0; }));
    UserDefaults reloaded(file());
    for (int thread = 0; thread < 4; ++thread)
        EXPECT_EQ(reloaded.integerForKey("thread" + std::to_string(thread)), 249);
}

// The main loop only hands the save off; encoding and writing happen where the test decides, here on
// another thread after the loop has turned.
TEST_F(UserDefaultsTest, ALargeStoreIsSavedWhileTheMainLoopKeepsTurning)
{
    constexpr int keyCount = 100000;
    std::vector<std::function<void()>> saves;
    UserDefaults defaults(file(), [&](std::function<void()> save) { saves.push_back(std::move(save)); });
    for (int index = 0; index < keyCount; ++index)
        defaults.setIntegerForKey(index, "key" + std::to_string(index));

    int turns = 0;
    guint ticker = g_idle_add(
        [](gpointer counter) -> gboolean {
            ++*static_cast<int*>(counter);
            return G_SOURCE_CONTINUE;
        },
        &turns);
    for (int turn = 0; turn < 3; ++turn)
        g_main_context_iteration(nullptr, FALSE);
    g_source_remove(ticker);
    EXPECT_EQ(turns, 3);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(defaults.fileWriteCount(), 0u);
    EXPECT_FALSE(fileExists(file()));

    // A change while the save waits lands in the store and in the next save, never in a torn snapshot.
    defaults.setIntegerForKey(-1, "key0");
    std::thread([&] { saves[0](); }).join();
    EXPECT_EQ(defaults.fileWriteCount(), 1u);
    UserDefaults reloaded(file());
    EXPECT_EQ(reloaded.integerForKey("key0"), -1);
    EXPECT_EQ(reloaded.integerForKey("key" + std::to_string(keyCount - 1)), keyCount - 1);
    EXPECT_EQ(reloaded.dictionaryForKey("missing"), std::nullopt);
    drainMainContext();
    ASSERT_EQ(saves.size(), 2u);
    std::thread([&] { saves[1](); }).join();
    EXPECT_EQ(defaults.fileWriteCount(), 1u);
}

// Saves made on the store's own thread while the caller keeps changing values: whatever was set last is
// what the file holds once the saves settle.
TEST_F(UserDefaultsTest, TheWriterThreadSavesTheLatestValues)
{
    UserDefaults defaults(file());
    for (int round = 0; round < 50; ++round) {
        for (int index = 0; index < 200; ++index)
            defaults.setIntegerForKey(round, "key" + std::to_string(index));
        drainMainContext();
    }
    ASSERT_TRUE(turnUntil([&] { return UserDefaults(file()).integerForKey("key199") == 49; }));
    EXPECT_GE(defaults.fileWriteCount(), 1u);
}

TEST_F(UserDefaultsTest, AReadOnlySettingsFolderIsStillReadAndStaysReadOnly)
{
    ScopedEnvironment environment{{"XDG_CONFIG_HOME", m_folder.string()}};
    std::filesystem::path folder = applicationConfigDirectory().value();
    {
        UserDefaults earlier(folder / UserDefaults::fileName);
        earlier.setStringForKey("from an earlier run", "kept");
        ASSERT_TRUE(earlier.synchronize());
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    {
        WithoutPermissionOverride asOwner;
        ASSERT_FALSE(applicationConfigDirectory().isError());
        testing::internal::CaptureStderr();
        {
            UserDefaults defaults(folder / UserDefaults::fileName, runSavesInline);
            EXPECT_EQ(defaults.stringForKey("kept"), "from an earlier run");
            for (int round = 0; round < 3; ++round) {
                defaults.setIntegerForKey(round, "later");
                drainMainContext();
            }
            EXPECT_EQ(defaults.integerForKey("later"), 2);
            EXPECT_EQ(defaults.fileWriteCount(), 0u);
        }
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(message, "settings will not be saved"), 1u) << message;
    }
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0500u);
    EXPECT_EQ(UserDefaults(folder / UserDefaults::fileName).objectForKey("later"), std::nullopt);
    ::chmod(folder.c_str(), 0700);
}

TEST_F(UserDefaultsTest, UnreadableFileIsMovedAsideAndReported)
{
    Data binary =
        serializePropertyList(Dictionary{{"a", 1}, {"b", "two"}}, PropertyListFormat::Binary).value();
    auto nestedXml = [](std::size_t depth) {
        std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
        for (std::size_t level = 0; level < depth; ++level)
            xml += "<array>";
        for (std::size_t level = 0; level < depth; ++level)
            xml += "</array>";
        return xml + "</dict></plist>";
    };
    const std::string cases[] = {
        "not a property list",
        // Deep enough to exhaust the stack of any recursive reader or destructor.
        nestedXml(200000),
        std::string(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(binary.size() / 2)),
        [] {
            Data array = serializePropertyList(Array{1}, PropertyListFormat::Binary).value();
            return std::string(array.begin(), array.end());
        }(),
    };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents.substr(0, 80));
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
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(file()).integerForKey("fresh"), 7);
    }
}

// Something that is no file in the settings file's place (a FIFO, which would make opening it wait for a
// writer for ever) is moved aside like an unreadable file, at once.
TEST_F(UserDefaultsTest, AFifoInPlaceOfTheFileIsMovedAsideWithoutWaiting)
{
    ASSERT_TRUE(makeFifoForTesting(file()));
    std::string message;
    ASSERT_TRUE(returnsWithoutWaitingOnFifo(file(), [&] {
        testing::internal::CaptureStderr();
        UserDefaults defaults(file());
        message = testing::internal::GetCapturedStderr();
    }));
    EXPECT_NE(message.find("moved it to"), std::string::npos) << message;
    std::vector<std::string> names = folderContents();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("UserDefaults.plist.corrupt-")) << names[0];

    UserDefaults defaults(file());
    defaults.setIntegerForKey(7, "fresh");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(file()).integerForKey("fresh"), 7);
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
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reloaded(file());
    EXPECT_EQ(reloaded.integerForKey("kept"), 1);
    EXPECT_EQ(reloaded.integerForKey("later"), 2);
}

TEST_F(UserDefaultsTest, TornTemporaryFileFromACrashIsIgnored)
{
    {
        UserDefaults defaults(file());
        defaults.setStringForKey("kept", "value");
        ASSERT_TRUE(defaults.synchronize());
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
        if (!defaults.synchronize())
            _exit(1);
        (void)!write(pipeEnds[1], "1", 1);
        // Keep rewriting the file until killed, so the kill lands in the middle of some write.
        std::string blob(64 * 1024, 'x');
        for (std::int64_t round = 0;; ++round) {
            defaults.setIntegerForKey(round, "round");
            defaults.setStringForKey(blob + std::to_string(round), "blob");
            if (!defaults.synchronize())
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
        if (!defaults.synchronize())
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
