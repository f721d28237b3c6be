/*
 * Backs a Cancellable with a weak reference to its timer, so cancelling or querying after the
 * timer is gone does nothing or answers false.
 */
#include "platform/runloop/Cancellable.h"

#include "platform/runloop/Timer.h"

namespace platform {

Cancellable::Cancellable(std::weak_ptr<Timer> timer) : m_timer(std::move(timer)) {}

void Cancellable::cancel()
{
    if (auto timer = m_timer.lock())
        timer->invalidate();
}

bool Cancellable::isPending() const
{
    auto timer = m_timer.lock();
    return timer && timer->isValid();
}

} // namespace platform
