// Fuzzes an ad video's configuration as pages and the server give it: the input's first line is the
// SDK-wide base stored under "dvas:video_configuration" (JSON text), the rest the parameters of the
// page's video message (a JSON object), which are read once and then again as an update. Whatever
// they hold, every time is a finite number of seconds, never negative, and every size or count limit
// is -1 (none) or above.

#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/UserDefaults.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace {

bool isTime(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0;
}

void checkConfiguration(const ads::DVAVideoConfiguration& configuration)
{
    auto times = configuration.bufferTimes();
    FUZZ_CHECK(isTime(times.minBuffer) && isTime(times.maxBuffer) && isTime(times.bufferForPlayback) &&
               isTime(times.bufferForPlaybackAfterRebuffer));
    FUZZ_CHECK(isTime(configuration.videoAssetLoaderMaxDownloadWaitTimeInterval()));
    FUZZ_CHECK(isTime(configuration.assetLoadingPlayerItemRefreshInterval()));
    for (auto limit :
         {configuration.precacheMaxBufferBytes(), configuration.videoAssetLoaderMaxContentSizeInBytes(),
          configuration.videoAssetMaxLoadableChunkSizeInBytes(),
          configuration.assetLoadingPlayerItemNoBufferUpdateMaxContentSize(),
          configuration.assetLoadingPlayerItemMaxContentLoadingFailedAttempts(),
          configuration.assetLoadingPlayerItemMaxDataLoadingFailedAttempts()})
        FUZZ_CHECK(limit >= -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto lineEnd = input.find('\n');
    auto base = input.substr(0, lineEnd);
    auto page = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    auto parameters = ads::dva_decodedJSONObject(page);
    if (parameters.isError() || !parameters->asDictionary())
        return 0;

    platform::UserDefaults settings{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&settings);
    ads::DVASetSettingsObject("dvas:video_configuration", platform::Value(std::string(base)));
    auto configuration = ads::DVAVideoConfiguration::initWithDictionary(*parameters->asDictionary());
    checkConfiguration(*configuration);
    configuration->updateDynamicConfigurationWithDictionary(*parameters->asDictionary());
    checkConfiguration(*configuration);
    ads::DVASetUserDefaultsForTesting(nullptr);
    return 0;
}
