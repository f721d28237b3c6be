// The web-view pinger over the full engine under the display ./test provides: a WebKitGTK view that is
// in no window loads each ping from the loopback ad server. One process for every case, since a web
// process takes a second or two to start; the test's clock is its own, so the view's quiet spell
// passes at once.

#include "ads/telemetry/DVAWebViewPinger.h"

#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/web/ProcessTree.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVAWebViewPingerDisplayTest, TheFullEngineReportsEachPingsOutcomeAndItsPageProcessEndsWhenPingsStop)
{
    platform::ScopedManualClock clock;
    if (!gtk_init_check()) {
        std::fprintf(stderr, "the display tests need DISPLAY\n");
        std::abort();
    }
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    server->addFixture("/ok", adserver::Fixture{.status = 200, .contentType = "image/gif", .body = "GIF89a"});
    server->addFixture("/no-content", adserver::Fixture{.status = 204});
    server->addFixture("/missing", adserver::Fixture{.status = 404});
    server->addFixture("/broken", adserver::Fixture{.status = 500});

    auto pinger = DVAWebViewPinger::create();
    ASSERT_TRUE(pinger);
    struct Case {
        std::string path;
        bool success;
    };
    const Case cases[] = {{"/ok", true}, {"/no-content", true}, {"/missing", false}, {"/broken", false}};
    std::vector<std::optional<bool>> outcomes(std::size(cases));
    auto main = platform::DispatchQueue::main().shared_from_this();
    for (size_t index = 0; index < std::size(cases); ++index)
        pinger->pingURLString(server->url(cases[index].path), main,
                              [&outcomes, index](bool success) { outcomes[index] = success; });
    ASSERT_TRUE(platform::spinUntil([&] { return outcomes.back().has_value(); }, 60s));
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].path);
        EXPECT_EQ(outcomes[index], cases[index].success);
        EXPECT_EQ(server->requestsForPath(cases[index].path).size(), 1u);
    }
    EXPECT_EQ(platform::runningWebProcesses(), 1);

    // Once the pings stop, the page process goes with the view; the next ping brings both back.
    clock.advance(10s);
    platform::drainMainLoop();
    EXPECT_FALSE(pinger->hasWebView());
    EXPECT_TRUE(platform::spinUntil([] { return platform::runningWebProcesses() == 0; }, 30s));
    std::optional<bool> again;
    pinger->pingURLString(server->url("/ok"), main, [&again](bool success) { again = success; });
    ASSERT_TRUE(platform::spinUntil([&] { return again.has_value(); }, 60s));
    EXPECT_EQ(again, true);
    EXPECT_EQ(platform::runningWebProcesses(), 1);
    pinger.reset();
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
