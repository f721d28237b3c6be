#include "ads/foundation/DVAPublisherAudio.h"

#include <mutex>

namespace ads {

namespace {

struct Registration {
    std::mutex mutex;
    std::shared_ptr<DVAPublisherAudio> publisherAudio;
};

// Never destroyed: a worker may still build a request while the process exits.
Registration& registration()
{
    static auto* s_registration = new Registration;
    return *s_registration;
}

} // namespace

void DVARegisterPublisherAudio(std::shared_ptr<DVAPublisherAudio> publisherAudio)
{
    std::lock_guard lock(registration().mutex);
    registration().publisherAudio = std::move(publisherAudio);
}

std::shared_ptr<DVAPublisherAudio> DVARegisteredPublisherAudio()
{
    std::lock_guard lock(registration().mutex);
    return registration().publisherAudio;
}

} // namespace ads
