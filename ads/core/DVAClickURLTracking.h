#pragma once

// Where the dmsg handlers send a tracking URL to be pinged once (the shared click-tracker collection).
// The library that owns the click trackers registers it at start-up; with none registered the URL is
// dropped. Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/URL.h"

#include <memory>

namespace ads {

class DVAClickURLTracking {
public:
    virtual ~DVAClickURLTracking() = default;
    virtual void trackURL(const platform::URL& url) = 0;
};

inline void DVARegisterClickURLTracking(std::shared_ptr<DVAClickURLTracking> tracking)
{
    DVANeighbourRegistration<DVAClickURLTracking>::set(std::move(tracking));
}

inline std::shared_ptr<DVAClickURLTracking> DVARegisteredClickURLTracking()
{
    return DVANeighbourRegistration<DVAClickURLTracking>::get();
}

} // namespace ads
