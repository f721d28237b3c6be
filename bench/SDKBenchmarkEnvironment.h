// What a benchmark of the ads SDK runs against: the SDK's settings in memory, and the loopback ad server
// serving its fixtures, in this process's main loop unless the benchmark runs against a server of its
// own. A benchmark whose server does not start is skipped. Main thread only.
#pragma once

#include "ads/foundation/DVASettings.h"
#include "bench/MainLoopSlices.h"
#include "platform/foundation/UserDefaults.h"
#include "tools/adserver/AdServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace bench {

class SDKBenchmarkEnvironment {
public:
    enum class Server { InProcess, Elsewhere };

    explicit SDKBenchmarkEnvironment(benchmark::State& state, Server server = Server::InProcess)
    {
        ads::DVASetUserDefaultsForTesting(&m_settings);
        if (server == Server::Elsewhere)
            return;
        auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        if (started.isError())
            state.SkipWithError("the ad server did not start");
        else
            m_server = started.releaseValue();
    }
    ~SDKBenchmarkEnvironment() { ads::DVASetUserDefaultsForTesting(nullptr); }
    SDKBenchmarkEnvironment(const SDKBenchmarkEnvironment&) = delete;
    SDKBenchmarkEnvironment& operator=(const SDKBenchmarkEnvironment&) = delete;

    // Null when it did not start or runs elsewhere.
    adserver::AdServer* server() const { return m_server.get(); }

    // Turns the main loop for a tenth of a second, standing in for the app's launch before its first
    // frame (several times this long in the app), which the SDK's start-up work off the main thread
    // overlaps.
    static void standInForTheLaunch()
    {
        (void)measureMainLoopSlices([] { return false; }, std::chrono::milliseconds(100));
    }

private:
    platform::UserDefaults m_settings{std::filesystem::path()};
    std::unique_ptr<adserver::AdServer> m_server;
};

} // namespace bench
