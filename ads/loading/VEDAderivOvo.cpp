#include "ads/loading/VEDAderivOvo.h"

#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

void postApplicationVolumeDidChange()
{
    platform::NotificationCenter::defaultCenter().post(kVEDAderivOvoApplicationVolumeDidChangeNotification,
                                                       &VEDAderivOvo::sharedInstance());
}

} // namespace

VEDAderivOvo& VEDAderivOvo::sharedInstance()
{
    // Shared with the foundation's registration; never destroyed.
    static auto* s_instance = new std::shared_ptr<VEDAderivOvo>(std::make_shared<VEDAderivOvo>());
    return **s_instance;
}

void VEDAderivOvo::registerPublisherAudio()
{
    // The instance lives for the process: the registration holds it without owning it.
    DVARegisterPublisherAudio(std::shared_ptr<DVAPublisherAudio>(std::shared_ptr<DVAPublisherAudio>(), &sharedInstance()));
}

float VEDAderivOvo::applicationVolume() const
{
    platform::MutexLocker lock(m_mutex);
    return m_applicationVolume;
}

void VEDAderivOvo::setApplicationVolume(float volume)
{
    {
        platform::MutexLocker lock(m_mutex);
        if (m_applicationVolume == volume)
            return;
        m_applicationVolume = volume;
    }
    postApplicationVolumeDidChange();
}

float VEDAderivOvo::clampedApplicationVolume() const
{
    float volume = applicationVolume();
    // A value that is no number at all plays nothing louder than full volume.
    return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
}

bool VEDAderivOvo::applicationMuted() const
{
    platform::MutexLocker lock(m_mutex);
    return m_applicationMuted;
}

void VEDAderivOvo::setApplicationMuted(bool muted)
{
    {
        platform::MutexLocker lock(m_mutex);
        if (m_applicationMuted == muted)
            return;
        m_applicationMuted = muted;
    }
    postApplicationVolumeDidChange();
}

} // namespace ads
