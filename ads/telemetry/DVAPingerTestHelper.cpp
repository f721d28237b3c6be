// A process for the retry-store test: it does one step of the pinger's work against the standard
// user defaults ($XDG_CONFIG_HOME), says "done" on standard output when the step's pings have
// answered, then waits to be killed. It never saves anything itself: what survives the kill is what
// the pinger wrote.
//
//   ads_telemetry_ping_helper first URL RETRY_URL   ping URL with RETRY_URL kept in group "doruva_fp"
//   ads_telemetry_ping_helper pass                  run one retry pass

#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVAPinger.h"
#include "platform/foundation/URL.h"
#include "platform/runloop/TestSupport.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using namespace std::chrono_literals;
    const std::string mode = argc > 1 ? argv[1] : "";
    auto pinger = ads::DVAPinger::create();
    if (mode == "first" && argc == 4) {
        auto url = platform::URL::parse(argv[2]);
        if (url.isError())
            return 2;
        pinger->pingWithRetryGroupKeyURLRetryURLString("doruva_fp", *url, argv[3]);
    } else if (mode == "pass" && argc == 2) {
        pinger->lockQueue()->async([pinger] { pinger->pingRetryURLs(); });
    } else {
        std::fprintf(stderr, "usage: %s first URL RETRY_URL | pass\n", argv[0]);
        return 2;
    }
    pinger->lockQueue()->sync([] {});
    if (!platform::spinUntil([&] { return pinger->pingsInFlightCount() == 0; }, 20s))
        return 1;
    // What the last answers edit in the store is queued behind them.
    pinger->lockQueue()->sync([] {});
    std::printf("done\n");
    std::fflush(stdout);
    platform::blockUntil([] { return false; }, std::chrono::hours(1));
    return 0;
}
