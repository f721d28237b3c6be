// The memory cache of ad responses as the ad fetcher meets it: a lookup by ad URL (slot-name key,
// MD5 digest, expiry check) in a full cache of 25 entries, hit and miss. Aim: under 5 µs a lookup.

#include "ads/telemetry/DVAURLConnection.h"

#include "platform/runloop/Clock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

platform::URL adURL(int slot, int correlator)
{
    return platform::URL::parse("https://ads.example.test/ads/banner?slotname=slot" + std::to_string(slot) +
                                "&correlator=" + std::to_string(correlator) +
                                "&u_w=375&u_h=667&format=320x50")
        .value();
}

void fillCache()
{
    ads::DVAURLConnection::clearCache();
    platform::Date later{platform::Clock::current().wallTimeSeconds() + 3600};
    std::string body(4096, 'a');
    for (int slot = 0; slot < static_cast<int>(ads::DVAURLConnection::kDVAMemoryCacheCountLimit); ++slot) {
        auto url = adURL(slot, 0);
        ads::DVAURLConnection::memoryCache().setObjectForKey(
            std::make_shared<const ads::DVACachedURLResponse>(ads::DVACachedURLResponse{
                platform::HTTPURLResponse(url, 200, {{"Content-Type", "text/html"}}),
                platform::Data(body.begin(), body.end()), later, url}),
            ads::DVAURLConnection::cacheKeyForURL(url));
    }
}

void lookUpAnAdURLThatHits(benchmark::State& state)
{
    fillCache();
    int correlator = 1;
    auto url = adURL(12, correlator);
    for (auto _ : state)
        benchmark::DoNotOptimize(ads::DVAURLConnection::cachedResponseForURL(url));
    if (!ads::DVAURLConnection::cachedResponseForURL(url))
        state.SkipWithError("the lookup missed");
}
BENCHMARK(lookUpAnAdURLThatHits);

void lookUpAnAdURLThatMisses(benchmark::State& state)
{
    fillCache();
    auto url = adURL(99, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ads::DVAURLConnection::cachedResponseForURL(url));
}
BENCHMARK(lookUpAnAdURLThatMisses);

} // namespace
