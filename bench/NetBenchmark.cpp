// One HTTP GET to a loopback server over a kept-alive connection, through a URLSession (completion on
// the main thread) and, turn about, through a bare libsoup session on the same main loop: each one's
// median and 99th percentile, and the ratio of the medians.
#include "bench/Percentile.h"
#include "platform/net/TestLoopbackServer.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double urlSessionGet(platform::URLSession& session, const platform::URL& url)
{
    bool done = false;
    auto begin = Clock::now();
    session
        .dataTask(platform::URLRequest(url),
                  [&](platform::ErrorOr<platform::URLResponseAndData>) { done = true; })
        ->resume();
    platform::spinUntil([&] { return done; });
    return millisecondsSince(begin);
}

double bareSoupGet(SoupSession* session, const std::string& url)
{
    bool done = false;
    auto begin = Clock::now();
    SoupMessage* message = soup_message_new("GET", url.c_str());
    auto finished = +[](GObject* source, GAsyncResult* result, gpointer data) {
        if (GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr))
            g_bytes_unref(body);
        *static_cast<bool*>(data) = true;
    };
    soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, nullptr, finished, &done);
    platform::spinUntil([&] { return done; });
    g_object_unref(message);
    return millisecondsSince(begin);
}

void BM_LoopbackGetKeepAlive(benchmark::State& state)
{
    platform::TestLoopbackServer server;
    auto address = server.url("/status/200");
    auto url = *platform::URL::parse(address);
    platform::URLSession session;
    SoupSession* peer = soup_session_new();
    // The first request of each opens the connection the rest keep.
    urlSessionGet(session, url);
    bareSoupGet(peer, address);
    std::vector<double> ours, bare;
    for (auto _ : state) {
        ours.push_back(urlSessionGet(session, url));
        bare.push_back(bareSoupGet(peer, address));
    }
    g_object_unref(peer);
    state.counters["p50Ms"] = bench::percentile(ours, 0.5);
    state.counters["p99Ms"] = bench::percentile(ours, 0.99);
    state.counters["peerP50Ms"] = bench::percentile(bare, 0.5);
    state.counters["peerP99Ms"] = bench::percentile(bare, 0.99);
    state.counters["ratio"] = bench::percentile(ours, 0.5) / bench::percentile(bare, 0.5);
}
BENCHMARK(BM_LoopbackGetKeepAlive)->Iterations(2000)->Unit(benchmark::kMillisecond);

} // namespace
