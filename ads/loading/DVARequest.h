#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace ads {

// An ad request as the app makes it: plain, with no targeting. It carries the network extras and the
// origin of the request ("pub" for a publisher's own request). A plain copyable value; main thread.
class DVARequest {
public:
    DVARequest() = default;

    static std::string sdkVersion();

    const platform::Dictionary& networkExtras() const { return m_networkExtras; }
    const std::string& requestOrigin() const { return m_requestOrigin; }

private:
    platform::Dictionary m_networkExtras;
    std::string m_requestOrigin{"pub"};
};

} // namespace ads
