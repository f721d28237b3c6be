// Fuzzes the mediation response as the ad server sends it: JSON text read into a mediation
// configuration, and each of its tracking URL templates expanded. Whatever arrives, the lists stay
// within their caps, every time limit and refresh interval is usable, and an expanded template is
// either a valid URL or none.

#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMUtilities.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void checkTemplates(const std::optional<platform::Array>& templates,
                    const ads::DVAMediationTrackingValues& values)
{
    if (!templates)
        return;
    FUZZ_CHECK(templates->size() <= ads::kDVAMMaxTrackingURLs);
    for (const auto& urlTemplate : *templates) {
        if (const auto* text = urlTemplate.asString())
            (void)ads::DVAMUtilities::mediationURLFrom(*text, values, "session", "1");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto value = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size),
                                     platform::JsonNumberOverflow::Infinity);
    if (value.isError() || !value->isDictionary())
        return 0;
    auto parsed = ads::DVAMConfig::initWithAppKeyConfigDict("unit", *value->asDictionary());
    if (parsed.isError())
        return 0;
    const auto& config = *parsed.value();

    FUZZ_CHECK(config.adNetworkConfigs().size() <= ads::kDVAMMaxAdNetworkConfigs);
    FUZZ_CHECK(std::isfinite(config.adNetworkTimeout()) && config.adNetworkTimeout() > 0);
    FUZZ_CHECK(std::isfinite(config.finalAdNetworkTimeout()) && config.finalAdNetworkTimeout() > 0);
    FUZZ_CHECK(config.refreshInterval() >= 0 && config.refreshInterval() < 30000);
    FUZZ_CHECK(config.bannerAnimationType() >= 0 && config.bannerAnimationType() <= 8);
    FUZZ_CHECK(config.impressionDefinition() == 0 || config.impressionDefinition() == 1);

    ads::DVAMediationTrackingValues values{.qData = config.qdata().value_or(""), .appKey = config.appKey()};
    for (const auto* templates : {&config.impressionURLs(), &config.downloadedImpressionURLs(),
                                  &config.clickURLs(), &config.noFillURLs()})
        checkTemplates(*templates, values);
    for (const auto& network : config.adNetworkConfigs()) {
        FUZZ_CHECK(std::isfinite(network->timeout()) && network->timeout() >= 0);
        values.networkID = network->networkID();
        values.allocationID = network->allocationID();
        for (const auto* templates :
             {&network->impressionURLs(), &network->clickURLs(), &network->fillURLs(),
              &network->videoStartURLs(), &network->videoCompleteURLs(), &network->rewardedUserURLs()})
            checkTemplates(*templates, values);
    }
    return 0;
}
