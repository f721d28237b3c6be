// The device's orientation signals, read from the window layer on the main thread and kept for
// other threads.

#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"

namespace ads {

void DVADevice::observeOrientationChanges()
{
    // The handler holds only a weak pointer, so a notification after the device is gone does
    // nothing. The kept token lets the destructor drop the observation first.
    m_orientationChangeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationDidChangeStatusBarOrientationNotification, nullptr,
        [weakSelf = weak_from_this()](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->updateOrientation();
        });
}

void DVADevice::updateOrientation()
{
    MAIN_THREAD_ONLY();
    auto orientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    uint32_t mask = DVAApplication::sharedInstance().mainWindowSupportedInterfaceOrientations();
    // Orientation and mask are compared as one pair, so a change in either posts one task that
    // writes both.
    if (!isNewValue(m_handedOrientation, {orientation, mask}))
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), orientation, mask] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_statusBarOrientation = orientation;
        self->m_mainWindowSupportedInterfaceOrientations = mask;
    });
}

bool DVADevice::orientationLandscape()
{
    // Posts a refresh and does not wait for it, so the value read below can predate it.
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->updateOrientation();
    });
    int64_t orientation = 0;
    // On the main thread the last handed pair answers directly. Otherwise, or before any refresh,
    // the queue's value is read.
    if (platform::isMainThread() && m_handedOrientation)
        orientation = m_handedOrientation->first;
    else
        m_lockQueue->syncAccess([&] {
            ON_QUEUE(*m_lockQueue);
            orientation = m_statusBarOrientation;
        });
    return orientation == 3 || orientation == 4;
}

uint32_t DVADevice::mainWindowSupportedInterfaceOrientations() const
{
    uint32_t mask = 0;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        mask = m_mainWindowSupportedInterfaceOrientations;
    });
    return mask;
}

} // namespace ads
