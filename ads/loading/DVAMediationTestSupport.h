#pragma once

// Test support: a network of a mediation response as the libraries below the mediation library meet
// it, to ask an owner about. Main thread only.

#include "ads/loading/DVAAdMediationDelegate.h"

#include <memory>
#include <string>

namespace ads {

class DVATestMediationNetworkConfig final : public DVAMediationNetworkConfig {
public:
    explicit DVATestMediationNetworkConfig(std::string type = {}) : m_type(std::move(type)) {}
    std::string responseType() const override { return m_type; }

private:
    std::string m_type;
};

} // namespace ads
