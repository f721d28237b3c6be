#include "ads/formats/DVAVideoController.h"

#include "platform/runloop/MainThread.h"

namespace ads {

void DVAVideoController::setInternalVideoController(std::shared_ptr<DVAVideoControlling> controller)
{
    MAIN_THREAD_ONLY();
    m_internalVideoController = std::move(controller);
}

void DVAVideoController::setMute(bool mute)
{
    if (m_internalVideoController)
        m_internalVideoController->setMute(mute);
}

void DVAVideoController::play()
{
    if (m_internalVideoController)
        m_internalVideoController->play();
}

void DVAVideoController::pause()
{
    if (m_internalVideoController)
        m_internalVideoController->pause();
}

void DVAVideoController::setInitialStateWithVideoOptions(const DVAVideoOptions* options)
{
    if (m_internalVideoController)
        m_internalVideoController->setInitialStateWithVideoOptions(options);
}

bool DVAVideoController::hasVideoContent() const
{
    return m_internalVideoController && m_internalVideoController->hasVideoContent();
}

double DVAVideoController::aspectRatio() const
{
    return m_internalVideoController ? m_internalVideoController->aspectRatio() : 0.0;
}

bool DVAVideoController::customControlsEnabled() const
{
    return m_internalVideoController && m_internalVideoController->customControlsEnabled();
}

int64_t DVAVideoController::videoPlaybackState() const
{
    return m_internalVideoController ? m_internalVideoController->videoPlaybackState() : 0;
}

bool DVAVideoController::clickToExpandEnabled() const
{
    return m_internalVideoController && m_internalVideoController->clickToExpandEnabled();
}

} // namespace ads
