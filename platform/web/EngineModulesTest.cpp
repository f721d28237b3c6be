// The web engines' libraries are mapped only when a web view needs them, each engine's own only (the
// script-only engine's in its script host), and a module that is missing or broken fails the page with
// the reason instead of taking the process down.
// Its own program: whether a library is mapped depends on what ran before in the process.
#include "platform/web/EngineModules.h"

#include "platform/web/PageEvaluation.h"
#include "platform/web/ScriptHostsForTesting.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "platform/web/WebViewEventLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace platform {
namespace {

bool isMapped(const std::string& library)
{
    return isMappedForTesting("self", library);
}

// Runs a one-line page in a script-only view and answers what its script evaluated to, or the error.
ErrorOr<Value> evaluateInNewView(WebViewEventLog& log, ScriptOnlyWebView& view)
{
    view.setDelegate(&log);
    return loadAndEvaluate(view, "<script>var answer = 6 * 7;</script>", "answer");
}

// The script-only engine's pages run in its script host: JavaScriptCore is mapped there, with the first
// view's first script, and never in the app; WebKit nowhere.
TEST(EngineModulesTest, JavaScriptCoreIsMappedWithTheFirstScriptOnlyViewAndWebKitNever)
{
    ASSERT_FALSE(isMapped("libjavascriptcoregtk-6.0.so"));
    ASSERT_FALSE(isMapped("libwebkitgtk-6.0.so"));

    WebViewEventLog log;
    ScriptOnlyWebView view;
    auto answer = evaluateInNewView(log, view);
    ASSERT_FALSE(answer.isError()) << answer.error().localizedDescription();
    EXPECT_EQ(answer.value(), Value(42));
    auto hosts = runningScriptHostsForTesting();
    ASSERT_EQ(hosts.size(), 1u);
    auto host = std::to_string(hosts[0]);
    EXPECT_TRUE(isMappedForTesting(host, "libtpc_script_engine.so"));
    EXPECT_TRUE(isMappedForTesting(host, "libjavascriptcoregtk-6.0.so"));
    EXPECT_FALSE(isMappedForTesting(host, "libwebkitgtk-6.0.so"));
    for (const auto* library : {"libtpc_script_engine.so", "libjavascriptcoregtk-6.0.so",
                                "libwebkitgtk-6.0.so", "libtpc_webkit_engine.so"})
        EXPECT_FALSE(isMapped(library)) << library;
}

// Each case runs in a fresh process, as the module is looked for once per process.
class EngineModulesDeathTest : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_folder = std::filesystem::temp_directory_path() / ("engine-modules-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // In the child: a page in a script-only view, then the WebKit module; prints what failed and how.
    // The child exits without TearDown, so it removes its own folder.
    [[noreturn]] void runPageAndExit()
    {
        setEngineModuleFolderForTesting(m_folder);
        WebViewEventLog log;
        ScriptOnlyWebView view;
        auto answer = evaluateInNewView(log, view);
        bool failedCleanly = answer.isError() && answer.error().domain() == "TPCWebEngineErrorDomain" &&
                             std::find(log.events.begin(), log.events.end(), "fail 1") != log.events.end();
        auto webKit = loadWebKitEngine();
        std::fprintf(stderr, "page: %s\nwebkit: %s\n",
                     answer.isError() ? answer.error().localizedDescription().c_str() : "ran",
                     webKit.isError() ? webKit.error().localizedDescription().c_str() : "loaded");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        std::exit(failedCleanly && webKit.isError() ? 0 : 1);
    }

    std::filesystem::path m_folder;
};

TEST_F(EngineModulesDeathTest, AMissingModuleFailsThePageWithWhereItWasLookedFor)
{
    EXPECT_EXIT(runPageAndExit(), testing::ExitedWithCode(0),
                "page: The web engine module libtpc_script_engine.so was not found \\(looked in "
                "[^,]*engine-modules-[0-9]+\\)\\.\nwebkit: The web engine module libtpc_webkit_engine.so was "
                "not found");
}

TEST_F(EngineModulesDeathTest, ABrokenModuleFailsThePageWithTheLoadersReason)
{
    std::ofstream(m_folder / "libtpc_script_engine.so") << "not a shared object";
    EXPECT_EXIT(runPageAndExit(), testing::ExitedWithCode(0),
                "page: The web engine module [^ ]*engine-modules-[0-9]+/libtpc_script_engine.so could not be "
                "loaded: .*(invalid ELF header|too short)");
}

} // namespace
} // namespace platform
