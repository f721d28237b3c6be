/*
 * Forwards the public video controller's commands and questions to the internal controller
 * currently set, and passes that controller's playback events on. setInternalVideoController moves
 * the delegate link from the old internal controller to the new one, so only the current one's
 * events get here. relay then hands each event to an owning controller set through
 * setControllerDelegate or, when there is none, to the publisher's delegate on the main queue.
 */
#include "ads/formats/DVAVideoController.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

// Clearing the old controller's delegate first stops its later events from reaching this one. A
// null controller leaves none installed, and every command and question then falls back to its
// default.
void DVAVideoController::setInternalVideoController(std::shared_ptr<DVAVideoControlling> controller)
{
    MAIN_THREAD_ONLY();
    if (m_internalVideoController)
        m_internalVideoController->setControllerDelegate(nullptr);
    m_internalVideoController = std::move(controller);
    if (m_internalVideoController)
        m_internalVideoController->setControllerDelegate(
            platform::WeakPtr<DVAAdViewVideoControllerDelegate>(this));
}

void DVAVideoController::setControllerDelegate(platform::WeakPtr<DVAAdViewVideoControllerDelegate> owner)
{
    m_owner = owner;
}

// An owner, when set, is told at once and the publisher's delegate is skipped. Otherwise the call
// is queued with a weak reference to this controller and a copy of the delegate pointer, and runs
// only if both still live. E.g. a play event with no owner reaches the delegate as
// videoControllerDidPlayVideo(*this) on a later main-loop turn.
void DVAVideoController::relay(OwnerEvent ownerEvent, PublisherEvent publisherEvent)
{
    MAIN_THREAD_ONLY();
    if (auto* owner = m_owner.get())
        return (owner->*ownerEvent)(*this);
    // The delegate is the one set when the event happened; it is asked again only whether it still lives.
    if (!m_delegate)
        return;
    platform::DispatchQueue::main().async(
        [controller = platform::WeakPtr<DVAVideoController>(this), delegate = m_delegate, publisherEvent] {
            if (controller && delegate)
                (delegate.get()->*publisherEvent)(*controller);
        });
}

// Each event ignores which internal controller sent it and only picks the matching pair of
// delegate methods.
void DVAVideoController::adViewVideoControllerDidPlayVideo(DVAVideoControlling&)
{
    relay(&DVAAdViewVideoControllerDelegate::adViewVideoControllerDidPlayVideo,
          &DVAVideoControllerDelegate::videoControllerDidPlayVideo);
}

void DVAVideoController::adViewVideoControllerDidPauseVideo(DVAVideoControlling&)
{
    relay(&DVAAdViewVideoControllerDelegate::adViewVideoControllerDidPauseVideo,
          &DVAVideoControllerDelegate::videoControllerDidPauseVideo);
}

void DVAVideoController::adViewVideoControllerDidEndVideoPlayback(DVAVideoControlling&)
{
    relay(&DVAAdViewVideoControllerDelegate::adViewVideoControllerDidEndVideoPlayback,
          &DVAVideoControllerDelegate::videoControllerDidEndVideoPlayback);
}

void DVAVideoController::adViewVideoControllerDidMuteVideo(DVAVideoControlling&)
{
    relay(&DVAAdViewVideoControllerDelegate::adViewVideoControllerDidMuteVideo,
          &DVAVideoControllerDelegate::videoControllerDidMuteVideo);
}

void DVAVideoController::adViewVideoControllerDidUnmuteVideo(DVAVideoControlling&)
{
    relay(&DVAAdViewVideoControllerDelegate::adViewVideoControllerDidUnmuteVideo,
          &DVAVideoControllerDelegate::videoControllerDidUnmuteVideo);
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
    // 0.0 with no internal controller, like the 0 playback state and the false flags around it.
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
