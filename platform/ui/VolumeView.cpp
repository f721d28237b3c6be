/*
 * Keeps a slider that fills the view showing the audio session's output volume. The constructor
 * sets it once, then on each volume-change notification schedules a refresh on the main run loop
 * through a weak pointer, so a refresh that arrives after the view is destroyed does nothing.
 * layoutSubviews keeps the slider covering the bounds.
 */
#include "platform/ui/VolumeView.h"

#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/RunLoop.h"
#include "platform/services/AudioSession.h"

namespace platform {

VolumeView::VolumeView(const Rect& frame)
    : View(frame)
{
    m_slider = &addSubview(std::make_unique<Slider>(bounds()));
    showOutputVolume();
    WeakPtr<VolumeView> self(this);
    m_volumeObserver = NotificationCenter::defaultCenter().addObserver(
        AudioSession::outputVolumeChangeNotification, nullptr, [self](const Notification&) {
            // The volume may change on any thread; the slider belongs to the main one.
            RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [self] {
                if (self)
                    self->showOutputVolume();
            });
        });
}

VolumeView::~VolumeView() = default;

void VolumeView::layoutSubviews()
{
    View::layoutSubviews();
    m_slider->setFrame(bounds());
}

void VolumeView::showOutputVolume()
{
    m_slider->setValue(AudioSession::sharedInstance().outputVolume());
}

}
