// One step of the mediation waterfall as a slot runs it: the waterfall asks a network through a new
// connector and its adapter, the adapter answers at once, and its answer comes back through the main
// loop to move the waterfall on. Nine networks answer "no fill" and the tenth fills, without pings,
// so the figure is the waterfall's own cost per network. Aim: under 1 ms at the 95th percentile.

#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMAdManager.h"
#include "ads/mediation/DVAMTestAdapter.h"
#include "ads/mediation/DVAMediationRegistration.h"
#include "bench/Percentile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

constexpr int kNetworks = 10;

// The owner of the slot's ad: its networks get banner connectors; it counts the loads that end.
class Owner final : public platform::Weakable, public ads::DVAAdMediationDelegate, public ads::DVASlotOwner {
public:
    std::optional<ads::DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const ads::DVAMediationNetworkConfig&) const override
    {
        return ads::DVAMediationConnectorKind::Banner;
    }
    void slotFinishedLoadingAdContent(ads::DVASlot&) override { ++loads; }
    void slotDidFailToLoadAdContentWithError(ads::DVASlot&, const platform::Error&) override { ++loads; }
    int loads{0};
};

platform::Dictionary response()
{
    platform::Array networks;
    for (int index = 0; index < kNetworks; ++index)
        networks.push_back(platform::Dictionary{
            {"id", index},
            {"adapters", platform::Array{index + 1 < kNetworks ? "NoFillAdapter" : "FillsAdapter"}}});
    return {{"ad_networks", networks}};
}

void waterfallStepWhenTheAdapterAnswersAtOnce(benchmark::State& state)
{
    platform::UserDefaults userDefaults{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&userDefaults);
    ads::registerMediation(std::nullopt);
    auto noFills = std::make_shared<ads::DVAMTestAdapterRecord>();
    noFills->answer = ads::DVAMTestAdapterAnswer::NoFill;
    auto fills = std::make_shared<ads::DVAMTestAdapterRecord>();
    ads::DVAMScopedAdapterClass noFillClass(ads::DVAMTestAdapter::adapterClass("NoFillAdapter", noFills));
    ads::DVAMScopedAdapterClass fillClass(ads::DVAMTestAdapter::adapterClass("FillsAdapter", fills));
    auto config = ads::DVAMConfig::initWithAppKeyConfigDict("unit", response()).releaseValue();
    auto type = ads::DVAAdType::bannerAdTypeForSize(ads::DVAMakeAdSizeFromCGSize({320, 50}));

    Owner owner;
    auto slot = ads::DVASlot::initWithoutAdView();
    slot->setOwner(&owner);
    auto ad = std::make_shared<ads::DVAAd>();
    ad->setMediationDelegate(&owner);
    slot->finishedLoadingAdResponse(ad);

    std::vector<double> stepMicroseconds;
    for (auto _ : state) {
        ads::DVAMAdManager manager(slot);
        int loadsBefore = owner.loads;
        auto start = std::chrono::steady_clock::now();
        manager.mediateForAdTypeConfig(type, config);
        platform::spinUntil([&] { return owner.loads > loadsBefore; });
        stepMicroseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
            kNetworks);
    }
    state.counters["p50StepUs"] = bench::percentile(stepMicroseconds, 0.5);
    state.counters["p95StepUs"] = bench::percentile(stepMicroseconds, 0.95);
    platform::drainMainLoop();
    ads::DVASetUserDefaultsForTesting(nullptr);
}
BENCHMARK(waterfallStepWhenTheAdapterAnswersAtOnce)->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace
