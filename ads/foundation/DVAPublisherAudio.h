#pragma once

// The publisher's application volume and mute switch, which every ad request carries. The SDK's
// public entry object (in the requests library) keeps them and registers itself here when the SDK
// starts; with none registered they read full volume and not muted, as the publisher left them.
// Registration and lookup may happen on any thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAPublisherAudio {
public:
    virtual ~DVAPublisherAudio() = default;
    // The publisher's volume clamped to [0, 1].
    virtual float clampedApplicationVolume() const = 0;
    virtual bool applicationMuted() const = 0;
};

inline void DVARegisterPublisherAudio(std::shared_ptr<DVAPublisherAudio> publisherAudio)
{
    DVANeighbourRegistration<DVAPublisherAudio>::set(std::move(publisherAudio));
}

inline std::shared_ptr<DVAPublisherAudio> DVARegisteredPublisherAudio()
{
    return DVANeighbourRegistration<DVAPublisherAudio>::get();
}

} // namespace ads
