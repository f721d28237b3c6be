// Main-queue and serial-queue dispatch costs. The main thread runs the benchmark and its own loop.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/RunLoop.h"

#include <atomic>
#include <benchmark/benchmark.h>

namespace {

using platform::DispatchQueue;
using platform::QualityOfService;
using platform::RunLoop;

// Posting to the main queue from the main thread and running the task on the next loop turn.
void mainQueueAsyncFromMain(benchmark::State& state)
{
    for (auto _ : state) {
        bool ran = false;
        DispatchQueue::main().async([&] { ran = true; });
        while (!ran)
            RunLoop::main().runOnce(true);
    }
}
BENCHMARK(mainQueueAsyncFromMain);

// The full round trip: main thread → serial queue on a worker → main queue → main thread.
void mainQueueRoundTripThroughAWorker(benchmark::State& state)
{
    auto worker = DispatchQueue::createSerial("benchmark.worker", QualityOfService::UserInitiated);
    for (auto _ : state) {
        bool ran = false;
        worker->async([&] { DispatchQueue::main().async([&] { ran = true; }); });
        while (!ran)
            RunLoop::main().runOnce(true);
    }
}
BENCHMARK(mainQueueRoundTripThroughAWorker)->UseRealTime();

// A worker thread waiting on main-queue sync while the main thread runs its loop.
void mainQueueSyncFromAWorker(benchmark::State& state)
{
    auto worker = DispatchQueue::createSerial("benchmark.sync", QualityOfService::UserInitiated);
    for (auto _ : state) {
        std::atomic<bool> done = false;
        worker->async([&] {
            DispatchQueue::main().sync([] {});
            done = true;
            DispatchQueue::main().async([] {}); // wakes the main loop to notice `done`
        });
        while (!done)
            RunLoop::main().runOnce(true);
    }
}
BENCHMARK(mainQueueSyncFromAWorker)->UseRealTime();

// Throughput of a serial queue: post a batch, wait for the last task.
void serialQueueAsync(benchmark::State& state)
{
    auto queue = DispatchQueue::createSerial("benchmark.serial", QualityOfService::Default);
    std::atomic<int64_t> ran = 0;
    for (auto _ : state)
        queue->async([&] { ++ran; });
    queue->sync([] {});
    state.SetItemsProcessed(ran.load());
}
BENCHMARK(serialQueueAsync)->UseRealTime();

} // namespace
