// Both engines in one program, the script-only one first, as in the app: the hidden core page runs its
// scripts before any ad shows a page. The script engine runs them in its script host, a process of its
// own; WebKitGTK, mapped later from its module on the main thread, runs beside it, and both keep running
// side by side.

#include "platform/web/PageEvaluation.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "platform/web/WebViewEventLog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace platform {
namespace {

TEST(EnginesTogetherDisplayTest, AWebKitPageRunsAfterAScriptOnlyOne)
{
    ASSERT_TRUE(gtk_init_check()) << "the display tests need DISPLAY";
    WebViewEventLog hiddenLog;
    ScriptOnlyWebView hidden;
    hidden.setDelegate(&hiddenLog);
    auto hiddenAnswer = loadAndEvaluate(hidden, "<script>var answer = 6 * 7;</script>", "answer");
    ASSERT_FALSE(hiddenAnswer.isError()) << hiddenAnswer.error().localizedDescription();
    EXPECT_EQ(hiddenAnswer.value(), Value(42));

    auto shown = WebView::create();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->className(), "WebKitGtkWebView");
    WebViewEventLog shownLog;
    shown->setDelegate(&shownLog);
    auto shownAnswer = loadAndEvaluate(*shown, "<script>var answer = 'shown ' + (6 * 7);</script>", "answer",
                                       std::chrono::seconds(20));
    ASSERT_FALSE(shownAnswer.isError()) << shownAnswer.error().localizedDescription();
    EXPECT_EQ(shownAnswer.value(), Value("shown 42"));

    // The first engine still runs beside the second.
    auto again = loadAndEvaluate(hidden, "<script>var answer = 'again';</script>", "answer");
    ASSERT_FALSE(again.isError()) << again.error().localizedDescription();
    EXPECT_EQ(again.value(), Value("again"));
}

} // namespace
} // namespace platform
