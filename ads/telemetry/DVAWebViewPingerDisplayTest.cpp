// The web-view pinger over the full engine under the display ./test provides: a WebKitGTK view that is
// in no window loads each ping from the loopback ad server. One process for every case, since a web
// process takes a second or two to start.

#include "ads/telemetry/DVAWebViewPinger.h"

#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVAWebViewPingerDisplayTest, TheFullEngineReportsEachPingsOutcome)
{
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
    pinger.reset();
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
