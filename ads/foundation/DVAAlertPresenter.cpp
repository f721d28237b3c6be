/*
 * Keeps one process-wide alert presenter behind a mutex, so registration and lookup may come from
 * any thread.
 */
#include "ads/foundation/DVAAlertPresenter.h"

#include "platform/foundation/Mutex.h"

namespace ads {

namespace {

struct Registration {
    platform::Mutex mutex;
    std::shared_ptr<DVAAlertPresenter> presenter GUARDED_BY(mutex);
};

Registration& registration()
{
    // Allocated once and never freed, so lookups made while statics are torn down at exit still
    // find it.
    static auto* s_registration = new Registration;
    return *s_registration;
}

} // namespace

void DVARegisterAlertPresenter(std::shared_ptr<DVAAlertPresenter> presenter)
{
    Registration& current = registration();
    platform::MutexLocker lock(current.mutex);
    current.presenter = std::move(presenter);
}

std::shared_ptr<DVAAlertPresenter> DVARegisteredAlertPresenter()
{
    Registration& current = registration();
    platform::MutexLocker lock(current.mutex);
    return current.presenter;
}

} // namespace ads
