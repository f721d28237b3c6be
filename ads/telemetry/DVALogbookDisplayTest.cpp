// The event log's web-page executor over the full engine under the display ./test provides: our logging
// script runs as a user script in a hidden WebKitGTK page and uploads what it receives with the page's
// own fetch.

#include "ads/telemetry/DVALogbookAdViewCommandExecutor.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "ads/telemetry/DVALogbookTestSupport.h"
#include "ads/telemetry/DVALogbookTimerCommandExecutor.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace ads {
namespace {

using namespace std::chrono_literals;

using DVALogbookDisplayTest = DVALogbookServerTest;

TEST_F(DVALogbookDisplayTest, AHiddenPageRunsOurScriptInOrder)
{
    if (!gtk_init_check()) {
        std::fprintf(stderr, "the display tests need DISPLAY\n");
        std::abort();
    }
    configure({{"use_js_core", false}, {"base_url", m_server->url("/")}});
    auto logbook = DVALogbook::create();
    auto logger = DVALogbookLogger::create(logbook);
    logger->reportEvent(DVALogbookEventWithName("slot", "a"));
    ASSERT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }, 60s));
    EXPECT_TRUE(std::dynamic_pointer_cast<DVALogbookAdViewCommandExecutor>(
        logbook->commandExecutor()->wrappedExecutor()));
    logger->reportEvent(DVALogbookEventWithName("slot", "b"));
    logger.reset();

    EXPECT_TRUE(platform::spinUntil([&] { return uploadedBatches().size() >= 4; }, 60s));
    EXPECT_EQ(summaries(uploadedBatches()),
              (std::vector<std::vector<std::string>>{
                  {"env"}, {"logbook.created", "slot.a"}, {"slot.b"}, {"logbook.finish"}}));
    logbook.reset();
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
