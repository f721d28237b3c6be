#pragma once

// Test support: the mediation library as the libraries below it meet it, a connector maker that
// records the kinds asked for, and plain configurations to ask with. Main thread only.

#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVASlotMediationManager.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

// A connector of no waterfall.
class DVATestMediationConnector final : public DVAMediationConnector {
public:
    std::shared_ptr<DVASlot> slot() const override { return nullptr; }
};

class DVARecordingMediationConnectorMaker final : public DVAMediationConnectorMaker {
public:
    std::shared_ptr<DVAMediationConnector> makeConnector(DVAMediationConnectorKind kind,
                                                         const DVASlotMediationConfig&,
                                                         const DVAMediationNetworkConfig&) override
    {
        kinds.push_back(kind);
        return std::make_shared<DVATestMediationConnector>();
    }
    std::vector<DVAMediationConnectorKind> kinds;
};

class DVATestMediationConfig final : public DVASlotMediationConfig {
public:
    double refreshInterval() const override { return 0; }
};

class DVATestMediationNetworkConfig final : public DVAMediationNetworkConfig {
public:
    explicit DVATestMediationNetworkConfig(std::string type = {}) : m_type(std::move(type)) {}
    std::string responseType() const override { return m_type; }

private:
    std::string m_type;
};

} // namespace ads
