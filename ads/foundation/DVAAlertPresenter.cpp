#include "ads/foundation/DVAAlertPresenter.h"

#include <mutex>

namespace ads {

namespace {

struct Registration {
    std::mutex mutex;
    std::shared_ptr<DVAAlertPresenter> presenter;
};

Registration& registration()
{
    static auto* s_registration = new Registration;
    return *s_registration;
}

} // namespace

void DVARegisterAlertPresenter(std::shared_ptr<DVAAlertPresenter> presenter)
{
    std::lock_guard lock(registration().mutex);
    registration().presenter = std::move(presenter);
}

std::shared_ptr<DVAAlertPresenter> DVARegisteredAlertPresenter()
{
    std::lock_guard lock(registration().mutex);
    return registration().presenter;
}

} // namespace ads
