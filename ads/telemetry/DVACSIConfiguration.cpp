/*
 * Builds CSI configurations and makes their sampling decision. defaultConfiguration starts from
 * the process-wide built-in server and lets settings override the server and the probability.
 * Setting the probability draws once from 0..999 and keeps only the yes or no. The built-in server
 * string is shared across threads behind its own mutex.
 */
#include "ads/telemetry/DVACSIConfiguration.h"

#include "ads/foundation/DVASettings.h"
#include "platform/foundation/Mutex.h"

#include <algorithm>
#include <random>

namespace ads {

namespace {

constexpr float defaultReportingProbability = 0.05f;

platform::Mutex s_builtInServerMutex;
std::string s_builtInServer GUARDED_BY(s_builtInServerMutex);

} // namespace

bool DVACSIIsSampledIn(uint32_t draw, float probability)
{
    float threshold = probability * 1000.0f;
    // Beyond 1000 every draw is in; the cap keeps the conversion defined.
    if (!(threshold > 0.0f))
        return false;
    // For example 0.05 gives 50, so draws 0..49 are in; 0.9999 gives 999.9, truncated to 999, so
    // draw 999 is out; infinity is capped to 1000.
    auto truncated = static_cast<uint32_t>(std::min(threshold, 1000.0f));
    return draw < truncated;
}

void DVACSIConfiguration::setBuiltInServer(std::string server)
{
    platform::MutexLocker lock(s_builtInServerMutex);
    s_builtInServer = std::move(server);
}

std::string DVACSIConfiguration::builtInServer()
{
    platform::MutexLocker lock(s_builtInServerMutex);
    return s_builtInServer;
}

std::shared_ptr<DVACSIConfiguration> DVACSIConfiguration::defaultConfiguration()
{
    auto configuration = initWithServiceName(kDefaultServiceName);
    // An empty URL setting is ignored and the built-in server is kept.
    if (auto server = DVASettingsObject("csi_reporting_url"); server && !server->stringValue().empty())
        configuration->setServer(server->stringValue());
    auto probability = DVASettingsObject("csi_reporting_probability");
    configuration->setReportingProbability(probability ? static_cast<float>(probability->doubleValue())
                                                       : defaultReportingProbability);
    return configuration;
}

std::shared_ptr<DVACSIConfiguration> DVACSIConfiguration::initWithServiceName(std::string serviceName)
{
    return std::make_shared<DVACSIConfiguration>(PrivateTag{}, std::move(serviceName));
}

DVACSIConfiguration::DVACSIConfiguration(PrivateTag, std::string serviceName)
    : m_server(builtInServer()), m_serviceName(std::move(serviceName))
{
}

void DVACSIConfiguration::setReportingProbability(float probability)
{
    // Each call makes a fresh draw, so setting the probability again can flip the outcome.
    std::random_device source;
    auto draw = std::uniform_int_distribution<uint32_t>(0, 999)(source);
    m_reportingEnabled = DVACSIIsSampledIn(draw, probability);
}

} // namespace ads
