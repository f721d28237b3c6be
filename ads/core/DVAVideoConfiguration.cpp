#include "ads/core/DVAVideoConfiguration.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"

#include <cmath>

namespace ads {
namespace {

platform::Dictionary mergedWithBase(const platform::Dictionary& given)
{
    platform::Dictionary merged;
    if (auto base = DVASettingsObject("dvas:video_configuration"); base && base->isString()) {
        auto decoded = dva_decodedJSONObject(*base->asString());
        if (!decoded.isError() && decoded->isDictionary())
            merged = *decoded->asDictionary();
    }
    for (const auto& [key, value] : given)
        merged.set(key, value);
    return merged;
}

void readSeconds(const platform::Dictionary& merged, std::string_view key, double& seconds)
{
    const auto* value = merged.get(key);
    if (!value)
        return;
    double milliseconds = value->doubleValue();
    if (std::isfinite(milliseconds))
        seconds = milliseconds / 1000.0;
}

} // namespace

std::shared_ptr<DVAVideoConfiguration>
DVAVideoConfiguration::initWithDictionary(const platform::Dictionary& dictionary)
{
    auto configuration = std::make_shared<DVAVideoConfiguration>(PrivateTag{});
    auto merged = mergedWithBase(dictionary);
    if (const auto* bytes = merged.get("maxBufferBytes"))
        configuration->m_precacheMaxBufferBytes = bytes->integerValue();
    configuration->loadDynamicSettings(merged);
    return configuration;
}

void DVAVideoConfiguration::updateDynamicConfigurationWithDictionary(const platform::Dictionary& dictionary)
{
    loadDynamicSettings(mergedWithBase(dictionary));
}

void DVAVideoConfiguration::loadDynamicSettings(const platform::Dictionary& merged)
{
    platform::MutexLocker lock(m_mutex);
    readSeconds(merged, "minBufferMs", m_bufferTimes.minBuffer);
    readSeconds(merged, "maxBufferMs", m_bufferTimes.maxBuffer);
    readSeconds(merged, "bufferForPlaybackMs", m_bufferTimes.bufferForPlayback);
    readSeconds(merged, "bufferForPlaybackAfterRebufferMs", m_bufferTimes.bufferForPlaybackAfterRebuffer);
}

DVAVideoConfiguration::BufferTimes DVAVideoConfiguration::bufferTimes() const
{
    platform::MutexLocker lock(m_mutex);
    return m_bufferTimes;
}

} // namespace ads
