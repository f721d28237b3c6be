#pragma once

// Where CSI reports go and whether this configuration may send them at all: reports are sampled, and
// the draw is made once, when the probability is set. A plain value; any thread may read a copy.

#include <cstdint>
#include <memory>
#include <string>

namespace ads {

// Whether a draw from 0..999 falls below the probability's threshold (probability x 1000, truncated;
// nothing below 0, NaN counting as 0).
bool DVACSIIsSampledIn(uint32_t draw, float probability);

class DVACSIConfiguration {
    struct PrivateTag {};

public:
    static constexpr const char* kDefaultServiceName = "gmob_sdk";

    // A new configuration, a new draw: the "csi_reporting_url" and "csi_reporting_probability"
    // settings (0.05 when absent) over the built-in server.
    static std::shared_ptr<DVACSIConfiguration> defaultConfiguration();
    static std::shared_ptr<DVACSIConfiguration> initWithServiceName(std::string serviceName);
    DVACSIConfiguration(PrivateTag, std::string serviceName);

    // The report server used when no setting names one: the ad server's "/csi", set by the SDK's
    // start-up. Until then reports have nowhere to go and are not sent.
    static void setBuiltInServer(std::string server);
    static std::string builtInServer();

    void setReportingProbability(float probability);
    bool reportingEnabled() const { return m_reportingEnabled; }
    void setReportingEnabled(bool enabled) { m_reportingEnabled = enabled; }
    const std::string& server() const { return m_server; }
    void setServer(std::string server) { m_server = std::move(server); }
    const std::string& serviceName() const { return m_serviceName; }
    void setServiceName(std::string serviceName) { m_serviceName = std::move(serviceName); }
    int64_t version() const { return m_version; }
    void setVersion(int64_t version) { m_version = version; }

private:
    bool m_reportingEnabled{true};
    std::string m_server;
    std::string m_serviceName;
    int64_t m_version{3};
};

} // namespace ads
