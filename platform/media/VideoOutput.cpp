/*
 * Holds the newest decoded frame behind a mutex. The player replaces it from its streaming thread,
 * and readers take it with copyPixelBuffer, which empties the slot so that hasNewPixelBuffer
 * reports only frames not yet seen. A burst of arrivals posts at most one main-queue notice to the
 * callback.
 */
#include "platform/media/VideoOutput.h"

#include "platform/dispatch/DispatchQueue.h"

#include <utility>

namespace platform {

std::shared_ptr<VideoOutput> VideoOutput::create(PixelFormat format)
{
    std::shared_ptr<VideoOutput> output(new VideoOutput(format));
    // Through this weak reference, a posted notice skips an output that is already gone instead of
    // keeping it alive.
    output->m_weakThis = output;
    return output;
}

bool VideoOutput::hasNewPixelBuffer() const
{
    MutexLocker locker(m_mutex);
    return m_newest != nullptr;
}

std::shared_ptr<const PixelBuffer> VideoOutput::copyPixelBuffer()
{
    MutexLocker locker(m_mutex);
    return std::exchange(m_newest, nullptr);
}

void VideoOutput::setFrameDidArriveCallback(std::function<void()> callback)
{
    MutexLocker locker(m_mutex);
    // The callback is kept behind a shared_ptr so that a notice can copy it under the lock and
    // call it afterwards, even if it is replaced in the meantime.
    m_frameDidArrive = callback ? std::make_shared<std::function<void()>>(std::move(callback)) : nullptr;
}

void VideoOutput::offerPixelBuffer(std::shared_ptr<const PixelBuffer> buffer)
{
    {
        MutexLocker locker(m_mutex);
        // An older frame that was never taken is simply replaced.
        m_newest = std::move(buffer);
        if (!m_frameDidArrive || m_arrivalPosted)
            return;
        m_arrivalPosted = true;
    }
    // One notice for a burst of frames: the flag is cleared when the notice runs, so frames offered
    // before then ride on it.
    DispatchQueue::main().async([weakThis = m_weakThis] {
        auto output = weakThis.lock();
        if (!output)
            return;
        std::shared_ptr<std::function<void()>> callback;
        {
            MutexLocker locker(output->m_mutex);
            output->m_arrivalPosted = false;
            // The callback is copied under the lock and called after the lock is released, so it
            // can call copyPixelBuffer, which takes the same mutex.
            callback = output->m_frameDidArrive;
        }
        if (callback)
            (*callback)();
    });
}

} // namespace platform
