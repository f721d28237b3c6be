#pragma once

// The pinger as the foundation calls it (the early activities start it, the foreground ping sends
// through it). The telemetry library's DVAPinger implements it and is registered at start-up; with
// none registered, nothing is started or sent. Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/URL.h"

#include <string>

namespace ads {

class DVAPingerService {
public:
    virtual ~DVAPingerService() = default;
    virtual void start() = 0;
    // Sends a GET now and keeps the retry URL in the group's store until a later ping of it works.
    virtual void pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                        const std::string& retryURLString) = 0;
};

inline void DVARegisterPinger(std::shared_ptr<DVAPingerService> pinger)
{
    DVANeighbourRegistration<DVAPingerService>::set(std::move(pinger));
}

inline std::shared_ptr<DVAPingerService> DVARegisteredPinger()
{
    return DVANeighbourRegistration<DVAPingerService>::get();
}

} // namespace ads
