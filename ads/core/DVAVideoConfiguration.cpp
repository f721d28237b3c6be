/*
 * Builds a video configuration by laying the page's dictionary over the base decoded from the
 * stored settings entry, and reading both kinds of settings from that merged result. Construction
 * reads the static settings once, without the lock. It then loads the buffer times under the
 * mutex. An update merges again over the base as it is stored at that moment, and re-reads only
 * the four times.
 */
#include "ads/core/DVAVideoConfiguration.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"

#include <cmath>

namespace ads {
namespace {

// The base is re-read on every call, so a changed stored setting reaches later updates. A base
// that is not text, not valid JSON or not an object is dropped, leaving only the given entries.
platform::Dictionary mergedWithBase(const platform::Dictionary& given)
{
    platform::Dictionary merged;
    if (auto base = DVASettingsObject("dvas:video_configuration"); base && base->isString()) {
        auto decoded = dva_decodedJSONObject(*base->asString());
        if (!decoded.isError() && decoded->isDictionary())
            merged = *decoded->asDictionary();
    }
    // A given key replaces a base entry of the same name as a whole value, so the page wins.
    for (const auto& [key, value] : given)
        merged.set(key, value);
    return merged;
}

// The entry when it reads as a number (a flag, a number or a text); null otherwise.
const platform::Value* setting(const platform::Dictionary& merged, std::string_view key)
{
    const auto* value = merged.get(key);
    return value && (value->isNumber() || value->isString()) ? value : nullptr;
}

void readFlag(const platform::Dictionary& merged, std::string_view key, bool& flag)
{
    if (const auto* value = setting(merged, key))
        flag = value->boolValue();
}

void readLimit(const platform::Dictionary& merged, std::string_view key, std::int64_t& limit)
{
    if (const auto* value = setting(merged, key))
        limit = value->integerValue() < 0 ? -1 : value->integerValue();
}

void readSeconds(const platform::Dictionary& merged, std::string_view key, double& seconds)
{
    const auto* value = setting(merged, key);
    if (!value)
        return;
    // Entries are in milliseconds: 2500 gives 2.5 s. A negative, infinite or NaN value, such as
    // "-100" or "inf", leaves the field as it was.
    double milliseconds = value->doubleValue();
    if (std::isfinite(milliseconds) && milliseconds >= 0)
        seconds = milliseconds / 1000.0;
}

} // namespace

std::shared_ptr<DVAVideoConfiguration> DVAVideoConfiguration::init()
{
    return initWithDictionary({});
}

std::shared_ptr<DVAVideoConfiguration>
DVAVideoConfiguration::initWithDictionary(const platform::Dictionary& dictionary)
{
    // Static settings and buffer times are read from the same merged dictionary, so both see
    // identical inputs.
    auto configuration = std::make_shared<DVAVideoConfiguration>(PrivateTag{});
    auto merged = mergedWithBase(dictionary);
    configuration->m_static = readStaticSettings(merged);
    configuration->loadDynamicSettings(merged);
    return configuration;
}

DVAVideoConfiguration::StaticSettings
DVAVideoConfiguration::readStaticSettings(const platform::Dictionary& merged)
{
    StaticSettings settings;
    // The defaults depend only on whether a key is present, not on its value. A
    // "bufferForPlaybackMs" that readSeconds later rejects, such as "inf", still turns the
    // player's own buffering off.
    settings.enableAVPlayerPlaybackBuffering = !merged.get("bufferForPlaybackMs");
    readFlag(merged, "enableAVPlayerPlaybackBuffering", settings.enableAVPlayerPlaybackBuffering);
    // Systems before 10 have no way to turn the player's own stall handling off.
    if (!DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(10, 0, 0))
        settings.enableAVPlayerPlaybackBuffering = true;

    // This is derived after both the explicit switch and the OS check, so their order matters.
    // With only bufferForPlaybackMs 2500 given, buffering is false and, without maxBufferMs, so is
    // this.
    settings.videoBufferShouldIgnoreCanPlayThrough =
        settings.enableAVPlayerPlaybackBuffering || merged.get("maxBufferMs");
    readFlag(merged, "videoBufferShouldIgnoreCanPlayThrough", settings.videoBufferShouldIgnoreCanPlayThrough);
    // Ranged loading defaults on when either the min or the max buffer is present, and the
    // explicit switch then overrides it.
    settings.enableAdvanceBufferingControl = merged.get("minBufferMs") || merged.get("maxBufferMs");
    readFlag(merged, "enableAdvanceBufferingControl", settings.enableAdvanceBufferingControl);

    // Absent or rejected entries keep the StaticSettings defaults, for example 1 content-loading
    // attempt.
    readLimit(merged, "maxBufferBytes", settings.precacheMaxBufferBytes);
    readSeconds(merged, "videoAssetLoaderMaxDownloadWaitTimeMs",
                settings.videoAssetLoaderMaxDownloadWaitTimeInterval);
    readLimit(merged, "videoAssetLoaderMaxContentSizeInBytes",
              settings.videoAssetLoaderMaxContentSizeInBytes);
    readLimit(merged, "videoAssetMaxLoadableChunkSizeInBytes",
              settings.videoAssetMaxLoadableChunkSizeInBytes);
    readSeconds(merged, "assetLoadingPlayerItemRefreshTimeMs",
                settings.assetLoadingPlayerItemRefreshInterval);
    readLimit(merged, "assetLoadingPlayerItemNoBufferUpdateMaxContentSize",
              settings.assetLoadingPlayerItemNoBufferUpdateMaxContentSize);
    readLimit(merged, "assetLoadingPlayerItemMaxContentLoadingFailedAttempts",
              settings.assetLoadingPlayerItemMaxContentLoadingFailedAttempts);
    readLimit(merged, "assetLoadingPlayerItemMaxDataLoadingFailedAttempts",
              settings.assetLoadingPlayerItemMaxDataLoadingFailedAttempts);
    return settings;
}

void DVAVideoConfiguration::updateDynamicConfigurationWithDictionary(const platform::Dictionary& dictionary)
{
    // Static settings are not read again, so after construction only the buffer times can change.
    // A time named by neither the update nor the current base keeps its value.
    loadDynamicSettings(mergedWithBase(dictionary));
}

void DVAVideoConfiguration::loadDynamicSettings(const platform::Dictionary& merged)
{
    // Readers take the same lock, so they see all four times either from before an update or from
    // after it.
    platform::MutexLocker lock(m_mutex);
    readSeconds(merged, "minBufferMs", m_bufferTimes.minBuffer);
    readSeconds(merged, "maxBufferMs", m_bufferTimes.maxBuffer);
    readSeconds(merged, "bufferForPlaybackMs", m_bufferTimes.bufferForPlayback);
    readSeconds(merged, "bufferForPlaybackAfterRebufferMs", m_bufferTimes.bufferForPlaybackAfterRebuffer);
}

DVAVideoConfiguration::BufferTimes DVAVideoConfiguration::bufferTimes() const
{
    // Returns a copy. Each single-time getter calls this separately, so two getters read in a row
    // may fall on either side of an update.
    platform::MutexLocker lock(m_mutex);
    return m_bufferTimes;
}

} // namespace ads
