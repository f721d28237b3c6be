/*
 * Tests of the crash reporter. Most build a report URL through DVACrashReportURL from an exception
 * and stack frames and read back its query parameters, checking which reasons or frames lead to a
 * report at all, how the reason is redacted and how the stack text is cut. Other tests drive a
 * DVACrashReporter whose side file lives in a temporary folder named after the process. A report
 * written to that file while the process ends is merged into the stored retry group by the next
 * create. Two death tests crash a child process and check in the parent that the report survived
 * and was sent or written.
 */
#include "ads/telemetry/DVACrashReporter.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVAPingTestSupport.h"
#include "ads/telemetry/DVAPinger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ads {

// A function of the SDK's own on the stack, as in a crash inside the SDK: the stack from where it
// captured it, its own frame first.
[[gnu::noinline]] std::vector<std::uintptr_t> DVACrashReporterTestCaptureStack()
{
    // backtrace fills at most 16 addresses and returns how many it filled, so frames deeper than
    // 16 are never seen.
    void* addresses[16];
    int count = ::backtrace(addresses, 16);
    std::vector<std::uintptr_t> stack;
    for (int index = 0; index < count; ++index)
        stack.push_back(reinterpret_cast<std::uintptr_t>(addresses[index]));
    return stack;
}

namespace {

using Frames = std::vector<std::optional<DVAStackFrame>>;

// A function-local static parses the URL once; value() assumes the literal always parses.
const platform::URL& reportEndpoint()
{
    static const platform::URL s_url = platform::URL::parse("https://reports.example/pagead/gen_204").value();
    return s_url;
}

// The report's parameters, or nothing when the exception was not reported.
std::optional<platform::Dictionary> reportParameters(const DVAUncaughtException& exception,
                                                     const Frames& frames)
{
    // The context is read from the current settings on every call, so a setting made earlier in a
    // test applies to the next report built here, as eids does in the first test.
    auto url = DVACrashReportURL(DVACrashReportContext::read(reportEndpoint()), exception, frames);
    if (!url)
        return std::nullopt;
    // The URL must be the endpoint followed by a query, so every parameter checked below comes
    // from that query.
    EXPECT_TRUE(url->absoluteString().starts_with(reportEndpoint().absoluteString() + "?"));
    return DVADictionaryFromURLQuery(*url, false);
}

std::string parameter(const platform::Dictionary& parameters, std::string_view name)
{
    const auto* value = parameters.get(name);
    // "(absent)" lets a missing parameter be compared as a string, as eids is before any
    // experiment setting exists.
    return value ? value->stringValue() : "(absent)";
}

std::vector<std::string> storedCrashReports()
{
    std::vector<std::string> reports;
    // The retry group is a dictionary keyed by report URL; only the keys are collected, and a
    // missing or non-dictionary group yields an empty list.
    auto group = DVAUserDefaults().objectForKey(DVACrashReporter::kRetryGroupKey);
    if (const auto* entries = group ? group->asDictionary() : nullptr) {
        for (const auto& [url, entry] : *entries)
            reports.push_back(url);
    }
    return reports;
}

class DVACrashReporterTest : public testing::Test {
protected:
    DVACrashReporterTest()
    {
        // Every report built in a test goes to the endpoint above; the destructor clears the URL
        // and refreshes again so later tests start without it.
        DVACrashReporter::setReportURL(reportEndpoint());
        DVACrashReporter::refreshReportContext();
        std::filesystem::create_directories(m_folder);
    }
    ~DVACrashReporterTest() override
    {
        DVACrashReporter::setReportURL(std::nullopt);
        DVACrashReporter::refreshReportContext();
        std::filesystem::remove_all(m_folder);
    }

    DVAScopedSettings m_settings;
    // The folder is named by process ID, so separate processes running these tests don't share a
    // side file; the constructor creates it and the destructor removes it with its contents.
    std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() / ("dva-crash-reporter-test-" + std::to_string(::getpid()));
    std::filesystem::path m_sideFile = m_folder / DVACrashReporter::kSideFileName;
};

// The reason names the SDK, so a report is made with no frames at all; only the numbers in the
// reason are masked.
TEST_F(DVACrashReporterTest, AReasonNamingTheSDKIsReportedRedactedWhateverItsStack)
{
    auto parameters =
        reportParameters({"NSInternalInconsistencyException", "DVASlot failed at 0x1a2B, then 0Xff"}, {});
    ASSERT_TRUE(parameters);
    // "0x1a2B" and "0Xff" each become "#", whatever the letter case of the prefix or the digits.
    EXPECT_EQ(parameter(*parameters, "excr"), "DVASlot failed at #, then #");
    EXPECT_EQ(parameter(*parameters, "excn"), "NSInternalInconsistencyException");
    // With no frame naming the SDK, the location reads ".".
    EXPECT_EQ(parameter(*parameters, "exclc"), ".");
    EXPECT_EQ(parameter(*parameters, "id"), "gmob-apps-report-exception");
    EXPECT_EQ(parameter(*parameters, "js"), kDVASDKVersion);
    EXPECT_EQ(parameter(*parameters, "os"), DVADevice::sharedInstance().systemVersion());
    // No provisioning profile here, as in a store build.
    EXPECT_EQ(parameter(*parameters, "dev-build"), "0");
    EXPECT_EQ(parameter(*parameters, "eids"), "(absent)");

    // This is set after the first report; because reportParameters rereads the context, the second
    // report carries "11,12".
    DVASetSettingsObject("experiment_id_string", "11,12");
    parameters = reportParameters({"E", "DVA"}, {});
    EXPECT_EQ(parameter(*parameters, "eids"), "11,12");
}

TEST_F(DVACrashReporterTest, AFrameNamingTheSDKReportsTheFirstSuchSymbolAndARedactedReason)
{
    // The second frame could not be resolved. The third frame is the first whose symbol names the
    // SDK, so it becomes the location rather than the later DVASlot frame.
    Frames frames{DVAStackFrame{"libc.so.6", "abort"}, std::nullopt,
                  DVAStackFrame{"app", "ads::ZARThing::run()"}, DVAStackFrame{"app", "ads::DVASlot::load()"}};
    auto parameters = reportParameters({"std::out_of_range", "vector index 0x10"}, frames);
    ASSERT_TRUE(parameters);
    // The reason names nothing of the SDK's, so it is replaced whole instead of having its number
    // masked.
    EXPECT_EQ(parameter(*parameters, "excr"), "redacted");
    EXPECT_EQ(parameter(*parameters, "exclc"), "ads::ZARThing::run()");
    // Each frame becomes "image,symbol", an unresolved one "missing,unavailable", joined by
    // newlines in stack order.
    EXPECT_EQ(parameter(*parameters, "excst"),
              "libc.so.6,abort\nmissing,unavailable\napp,ads::ZARThing::run()\napp,ads::DVASlot::load()");

    // Nothing names the SDK: nothing is reported.
    EXPECT_FALSE(reportParameters({"std::bad_alloc", "out of memory"}, {DVAStackFrame{"app", "main"}}));
    // A missing name or reason reads "unknown".
    parameters = reportParameters({}, frames);
    ASSERT_TRUE(parameters);
    // The exception built from {} has neither name nor reason, yet the frames still name the SDK,
    // so it is reported.
    EXPECT_EQ(parameter(*parameters, "excn"), "unknown");
    EXPECT_EQ(parameter(*parameters, "excr"), "unknown");
}

TEST_F(DVACrashReporterTest, AnSDKFunctionOnARealStackIsToldByItsSymbol)
{
    // The noinline helper puts its own frame at the top of the captured stack, so the test can
    // check its symbol exactly.
    auto stack = DVACrashReporterTestCaptureStack();
    Frames frames;
    for (auto address : stack)
        frames.push_back(DVAStackFrameForAddress(address));
    // Under a sanitizer, its interceptor of backtrace() is the first frame.
    auto own = std::find_if(frames.begin(), frames.end(), [](const auto& frame) {
        // Leading frames are dropped while they resolve into a sanitizer runtime; the first
        // unresolved frame or the first other image stops the search.
        return !frame ||
               !(frame->imageName.starts_with("libasan") || frame->imageName.starts_with("libtsan"));
    });
    frames.erase(frames.begin(), own);
    ASSERT_FALSE(frames.empty());
    ASSERT_TRUE(frames[0]);
    EXPECT_EQ(frames[0]->imageName, "app");
    // The symbol comes back demangled with its namespace and parameter list, as the helper above
    // is declared.
    EXPECT_EQ(frames[0]->symbolName, "ads::DVACrashReporterTestCaptureStack()");

    auto parameters = reportParameters({"std::out_of_range", "vector index 3"}, frames);
    // Only the stack names the SDK here, so this asserts that a live frame alone makes a report.
    ASSERT_TRUE(parameters) << "the reason names nothing of the SDK's; the stack does";
    EXPECT_EQ(parameter(*parameters, "exclc"), "ads::DVACrashReporterTestCaptureStack()");
}

TEST_F(DVACrashReporterTest, ConfiguredPrefixesReplaceTheSDKsOwn)
{
    struct Case {
        const char* setting;
        const char* reason;
        bool reported;
    };
    // Only the outcomes are fixed here. With "Foo,Bar", a DVASlot reason is no longer reported but
    // a Bar one is. An empty setting still reports DVASlot, and "," still reports ZARThing. With
    // ",Foo," the reason names neither Foo nor the SDK, so it is dropped.
    const Case cases[] = {
        {"Foo,Bar", "DVASlot failed", false}, {"Foo,Bar", "Bar failed", true},
        {"", "DVASlot failed", true},         {",", "ZARThing failed", true},
        {",Foo,", "no prefix here", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.reason);
        // reportParameters rereads the settings, so each case's setting takes effect at once
        // without a refresh.
        DVASetSettingsObject("crash_reporting_symbols", c.setting);
        EXPECT_EQ(reportParameters({"E", c.reason}, {}).has_value(), c.reported);
    }
}

TEST_F(DVACrashReporterTest, TheStackTextKeepsTheLongestRunOfFramesUnder600Characters)
{
    struct Case {
        size_t frameLength;
        size_t frameCount;
        size_t keptFrames;
    };
    // "app," and a symbol make each frame; 19 frames of 30 characters and their 18 newlines make 588.
    const Case cases[] = {{30, 100, 19}, {30, 3, 3}, {599, 2, 1}, {600, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameLength);
        // "app," is four characters of each frame's text, so the symbol is four shorter than
        // frameLength.
        Frames frames(c.frameCount, DVAStackFrame{"app", std::string(c.frameLength - 4, 'x')});
        auto parameters = reportParameters({"E", "DVA"}, frames);
        ASSERT_TRUE(parameters);
        auto stack = parameter(*parameters, "excst");
        // "error" is the stack text when no frame fits; otherwise the kept frames are one more
        // than the newlines.
        size_t kept = stack == "error" ? 0 : std::count(stack.begin(), stack.end(), '\n') + 1;
        EXPECT_EQ(kept, c.keptFrames);
        EXPECT_LT(stack.size(), 600u);
    }
}

TEST_F(DVACrashReporterTest, ADevelopmentProfileIsToldByItsDebuggingEntitlement)
{
    struct Case {
        const char* profile;
        bool allowsDebugging;
    };
    // Only the first case allows debugging. The third has the same key with <true/> directly after
    // it and no closing tag, and it reads false, as do a profile without the key and empty data.
    const Case cases[] = {
        {"<dict><key>get-task-allow</key>\n<true/>\n<key>team</key></dict>", true},
        {"<dict><key>get-task-allow</key>\n<false/>\n<key>team</key></dict>", false},
        {"<dict><key>get-task-allow</key><true/>", false},
        {"<dict><key>beta-reports-active</key><true/><key>x</key>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        std::string_view text = c.profile;
        EXPECT_EQ(DVAProvisioningProfileAllowsDebugging({text.begin(), text.end()}), c.allowsDebugging);
    }
}

TEST_F(DVACrashReporterTest, AReportWaitsInTheSideFileUntilTheNextStartMergesIt)
{
    auto pinger = DVAPinger::create();
    auto reporter = DVACrashReporter::create(pinger, m_sideFile);
    // reportUncaughtException writes the report into the side file only.
    reporter->reportUncaughtException({"E", "DVASlot failed"});
    DVACrashReporter::setReportingEnabled(false);
    // This is handled while reporting is off; the single stored entry checked below shows it added
    // nothing.
    reporter->handleUncaughtException({"E", "DVASlot failed while reporting was off"});
    DVACrashReporter::setReportingEnabled(true);
    // Neither call touches the stored retry group; the report waits in the side file.
    EXPECT_TRUE(storedCrashReports().empty()) << "the ending process touches no settings";
    ASSERT_TRUE(std::filesystem::exists(m_sideFile));
    {
        // Two junk lines are appended: text that is not a URL, and a file URL.
        std::ofstream junk(m_sideFile, std::ios::app);
        junk << "not a url\nfile:///etc/passwd\n";
    }
    // The next create reads the side file, merges its reports into the retry group and deletes the
    // file.
    DVACrashReporter::create(pinger, m_sideFile);
    EXPECT_FALSE(std::filesystem::exists(m_sideFile));
    auto reports = storedCrashReports();
    // Exactly one entry remains: the junk lines add none.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("DVASlot%20failed"), std::string::npos);
}

TEST_F(DVACrashReporterTest, AReportCarriesTheSettingsReadBeforeTheCrash)
{
    auto reporter = DVACrashReporter::create(DVAPinger::create(), m_sideFile);
    DVASetSettingsObject("experiment_id_string", "11,12");
    DVASetSettingsObject("crash_reporting_symbols", "Foo");
    reporter->reportUncaughtException({"E", "Foo failed"});
    // The context was read before these settings were made, so Foo is not a prefix yet and nothing
    // is written.
    EXPECT_FALSE(std::filesystem::exists(m_sideFile)) << "the prefixes read before were the SDK's own";
    // This one names the SDK's own prefix and is written, still without the experiment IDs.
    reporter->reportUncaughtException({"E", "DVASlot failed"});

    // The refresh rereads the settings: Foo becomes the prefix and the eids value is taken up.
    DVACrashReporter::refreshReportContext();
    reporter->reportUncaughtException({"E", "Foo failed"});
    std::ifstream file(m_sideFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // The lines are in writing order: the DVASlot report without eids, then the Foo report with
    // them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find("eids="), std::string::npos);
    EXPECT_NE(lines[1].find("eids=11%2C12"), std::string::npos);
}

// A value the parent of a death test decides: its child runs the whole test again from the start
// and finds the parent's value in the environment it inherited.
std::string valueSharedWithDeathTestChild(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), /* overwrite */ 0);
    // With overwrite 0, the child keeps the value it inherited instead of building a new one from
    // its own process ID; getenv's result is copied into the returned string.
    return ::getenv(name);
}

// The process dies of an SDK exception on a thread that holds the settings' lock: the report takes
// no lock, the handler that was there before still runs, and the next start sends the crash ping with
// the experiment IDs the SDK-core constants set after the handler was installed.
TEST(DVACrashReporterDeathTest, AThreadDyingWithTheSettingsLockHeldIsReportedAtTheNextStart)
{
    // The threadsafe style reruns the whole test in a fresh child process, which is why the folder
    // and URL are passed through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The environment's server records the requests made to the report path; the parent reads them
    // after the child has died.
    DVAPingTestEnvironment environment;
    std::filesystem::path folder = valueSharedWithDeathTestChild(
        "DVA_CRASH_TEST_FOLDER",
        (std::filesystem::temp_directory_path() / ("dva-crash-death-test-" + std::to_string(::getpid())))
            .string());
    // The report URL points at the test server, so the parent can see the crash ping arrive.
    auto reportURL =
        platform::URL::parse(valueSharedWithDeathTestChild("DVA_CRASH_TEST_REPORT_URL",
                                                           environment.url(DVACrashReporter::kReportPath)))
            .value();
    std::filesystem::create_directories(folder);
    // Child and parent open the same settings file, and both name the same side file from the
    // shared folder.
    auto settingsFile = folder / "UserDefaults.plist";

    EXPECT_EXIT(
        {
            // A handler that waits for the lock never ends the process: the alarm does, and the exit
            // status tells.
            ::alarm(20);
            platform::UserDefaults userDefaults(settingsFile);
            DVAScopedSettings settings(userDefaults);
            DVACrashReporter::setReportURL(reportURL);
            std::set_terminate([] {
                // _Exit ends the process at once with status 7; that status and this line are what
                // EXPECT_EXIT matches, showing the earlier terminate handler still ran.
                std::fputs("the previous handler ran\n", stderr);
                std::_Exit(7);
            });
            DVACrashReporter::create(DVAPinger::create(), folder / DVACrashReporter::kSideFileName)
                .release()
                ->installUncaughtExceptionHandler();
            DVASetSettingsObject("experiment_id_string", "11,12");
            platform::NotificationCenter::defaultCenter().post(kDVASDKCoreDidUpdateConstantsNotification);
            std::thread([&userDefaults] {
                // The settings mutex stays held while the exception escapes the thread function,
                // so termination starts on this thread with the lock taken; the report must be
                // written without that lock.
                platform::MutexLocker settingsLock(userDefaults.mutexForTesting());
                // The hexadecimal number in this reason is expected as "#" in the report.
                throw std::logic_error("DVASlot lost its ad view at 0xdeadBEEF");
            }).join();
        },
        testing::ExitedWithCode(7), "the previous handler ran");
    ::unsetenv("DVA_CRASH_TEST_FOLDER");
    ::unsetenv("DVA_CRASH_TEST_REPORT_URL");

    platform::UserDefaults userDefaults(settingsFile);
    std::optional<DVAScopedSettings> settings(std::in_place, userDefaults);
    DVASetSettingsObject("enable_http_web_view_pings", false);
    auto pinger = DVAPinger::create();
    // This start merges the child's side file into the stored retry group.
    DVACrashReporter::create(pinger, folder / DVACrashReporter::kSideFileName);
    // The stored reports are pinged from the pinger's own lock queue.
    pinger->lockQueue()->async([pinger] { pinger->pingRetryURLs(); });
    ASSERT_TRUE(
        platform::spinUntil([&] { return environment.requestCount(DVACrashReporter::kReportPath) == 1; }));
    auto query = environment.server().requestsForPath(DVACrashReporter::kReportPath)[0].query.value_or("");
    // "at 0xdeadBEEF" arrives as "at %23", the percent-encoded "#".
    EXPECT_NE(query.find("excr=DVASlot%20lost%20its%20ad%20view%20at%20%23"), std::string::npos) << query;
    EXPECT_NE(query.find("excn=std%3A%3Alogic_error"), std::string::npos) << query;
    EXPECT_NE(query.find("eids=11%2C12"), std::string::npos) << query;
    // Pending main-loop work runs before the settings are dropped, then the folder holding their
    // file is removed.
    platform::drainMainLoop();
    settings.reset();
    std::filesystem::remove_all(folder);
}

// The process dies right after the handler was installed, while the report's context is still being
// read (the settings, which it reads, are held by another thread a while): the handler waits for the
// context and the report is written before the previous handler runs.
TEST(DVACrashReporterDeathTest, ACrashWhileTheContextIsStillBeingReadIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::path folder = valueSharedWithDeathTestChild(
        "DVA_CRASH_EARLY_TEST_FOLDER",
        (std::filesystem::temp_directory_path() / ("dva-crash-early-test-" + std::to_string(::getpid())))
            .string());
    std::filesystem::create_directories(folder);
    auto sideFile = folder / DVACrashReporter::kSideFileName;

    EXPECT_EXIT(
        {
            ::alarm(20);
            platform::UserDefaults userDefaults(folder / "UserDefaults.plist");
            DVAScopedSettings settings(userDefaults);
            DVACrashReporter::setReportURL(reportEndpoint());
            std::set_terminate([] {
                std::fputs("the previous handler ran\n", stderr);
                std::_Exit(7);
            });
            auto* reporter = DVACrashReporter::create(DVAPinger::create(), sideFile).release();
            std::promise<void> settingsHeld;
            std::thread([&userDefaults, &settingsHeld] {
                // The lock is taken and announced before the handler is installed, so reading the
                // context has to wait up to 300 ms.
                platform::MutexLocker settingsLock(userDefaults.mutexForTesting());
                settingsHeld.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }).detach();
            settingsHeld.get_future().wait();
            reporter->installUncaughtExceptionHandler();
            std::thread([] { throw std::logic_error("DVASlot lost its ad view"); }).join();
        },
        testing::ExitedWithCode(7), "the previous handler ran");
    ::unsetenv("DVA_CRASH_EARLY_TEST_FOLDER");

    // The parent starts no reporter, so the side file still holds the child's report as its first
    // line.
    std::ifstream file(sideFile);
    std::string report;
    std::getline(file, report);
    EXPECT_TRUE(report.starts_with(reportEndpoint().absoluteString() + "?")) << report;
    EXPECT_NE(report.find("excr=DVASlot%20lost%20its%20ad%20view"), std::string::npos) << report;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace ads
