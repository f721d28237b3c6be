// A resource cache downloading from the loopback ad server into a file, as a video precache meets it:
// the body streams to disk on the cache's queue while the main loop takes it off the socket. Reports
// bytes per second for bodies of 8 and 64 MB. Aim: 200 MB/s or more (bound by the disk).

#include "ads/telemetry/DVAResourceCache.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class EndDelegate : public ads::DVAResourceCacheDelegate {
public:
    void resourceCacheDidSucceedCaching(ads::DVAResourceCache&) override { ended = true; }
    void resourceCacheDidFailCachingWithError(ads::DVAResourceCache&, const platform::Error& error) override
    {
        failure = error.localizedDescription();
        ended = true;
    }

    bool ended{false};
    std::string failure;
};

void downloadIntoAFile(benchmark::State& state)
{
    auto length = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
    auto server = adserver::AdServer::start({}).releaseValue();
    server->addFixture("/video.bin", {.body = std::string(length, 'v')});
    auto url = platform::URL::parse(server->url("/video.bin")).value();
    auto file =
        std::filesystem::temp_directory_path() / ("resource-cache-bench-" + std::to_string(::getpid()));

    for (auto _ : state) {
        auto cache =
            ads::DVAResourceCache::create(platform::URLRequest(url), file, ads::DVARemoveFileOnDealloc::Yes);
        auto delegate = std::make_shared<EndDelegate>();
        cache->setDelegate(delegate);
        cache->start();
        if (!platform::spinUntil([&] { return delegate->ended; }, std::chrono::seconds(60)) ||
            !delegate->failure.empty()) {
            state.SkipWithError(delegate->failure.empty() ? "the download never ended"
                                                          : delegate->failure.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(downloadIntoAFile)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same load through a bare data task that drops every block, so the difference is what
// the cache adds (its queue hops and the disk).
void downloadAndDrop(benchmark::State& state)
{
    auto length = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
    auto server = adserver::AdServer::start({}).releaseValue();
    server->addFixture("/video.bin", {.body = std::string(length, 'v')});
    auto url = platform::URL::parse(server->url("/video.bin")).value();

    for (auto _ : state) {
        bool ended = false;
        auto task = platform::URLSession::shared().dataTask(
            platform::URLRequest(url),
            [&](platform::ErrorOr<platform::URLResponseAndData>) { ended = true; });
        task->setKeepsReceivedData(false);
        task->resume();
        if (!platform::spinUntil([&] { return ended; }, std::chrono::seconds(60))) {
            state.SkipWithError("the download never ended");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(downloadAndDrop)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
