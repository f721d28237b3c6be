// Parsing and dispatching dmsg messages as an ad's web content sends them: 10,000 URLs turned into
// messages and offered to a handler list whose last handler knows them. Aim: under 5 µs a message.

#include "ads/core/DVADMSGHandler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Handler whose action table has a single entry, keyed by the name it is constructed with; that
// entry only bumps count.
class CountingHandler final : public ads::DVADMSGHandler {
public:
    explicit CountingHandler(std::string name) : m_name(std::move(name)) {}
    std::size_t count{0};

protected:
    const ActionTable* actionBlockDictionary() const override
    {
        // The table is built on the first call and reused after, which is why m_table is mutable
        // in this const method.
        if (!m_table) {
            m_table = std::make_unique<ActionTable>();
            m_table->emplace(m_name,
                             [](DVADMSGHandler& handler, ads::DVADMSGAdView*, const platform::Dictionary&) {
                                 ++static_cast<CountingHandler&>(handler).count;
                             });
        }
        return m_table.get();
    }

private:
    std::string m_name;
    mutable std::unique_ptr<ActionTable> m_table;
};

void parseAndDispatchTenThousandMessages(benchmark::State& state)
{
    std::vector<platform::URL> urls;
    // Each URL differs in label and value (index 3 gives label=ad_load_3 and value=21), and the
    // tail adds escaped characters for the parser.
    for (int index = 0; index < 10'000; ++index) {
        urls.push_back(platform::URL::parse("dmsg://host/instrument?action=tick&label=ad_load_" +
                                            std::to_string(index) + "&value=" + std::to_string(index * 7) +
                                            ";extra=a+b%20c")
                           .value());
    }
    std::vector<std::unique_ptr<CountingHandler>> handlers;
    // The loop below stops at the first handler that returns true, so this order sets how many
    // handlers each message is offered to.
    for (const char* name : {"open", "video", "mraid", "httpTrack", "instrument"})
        handlers.push_back(std::make_unique<CountingHandler>(name));
    for (auto _ : state) {
        for (const auto& url : urls) {
            auto notification = ads::DVANotification::initWithNotificationURL(url);
            for (auto& handler : handlers) {
                if (handler->handleNotification(*notification, nullptr))
                    break;
            }
        }
    }
    // Ten thousand items per iteration, so the reported rate is per message.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(urls.size()));
    // Reading the count keeps the dispatch work from being optimized away.
    benchmark::DoNotOptimize(handlers.back()->count);
}
BENCHMARK(parseAndDispatchTenThousandMessages)->Unit(benchmark::kMillisecond);

} // namespace
