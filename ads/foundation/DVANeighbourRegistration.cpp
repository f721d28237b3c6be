#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

namespace {

struct ListedRegistration {
    detail::DVARegistrationSaver saver;
    std::function<void()> empty;
};

struct RegistrationList {
    platform::Mutex mutex;
    std::vector<ListedRegistration> registrations GUARDED_BY(mutex);
};

// Never destroyed, like the registrations it lists.
RegistrationList& registrationList()
{
    static auto* s_list = new RegistrationList;
    return *s_list;
}

// A copy, so that no registration's own lock is taken under the list's.
std::vector<ListedRegistration> listedRegistrations()
{
    auto& list = registrationList();
    platform::MutexLocker lock(list.mutex);
    return list.registrations;
}

} // namespace

void detail::DVAListRegistration(DVARegistrationSaver saver, std::function<void()> empty)
{
    auto& list = registrationList();
    platform::MutexLocker lock(list.mutex);
    list.registrations.push_back({std::move(saver), std::move(empty)});
}

DVAScopedRegistrations::DVAScopedRegistrations()
{
    auto registrations = listedRegistrations();
    m_listedCount = registrations.size();
    for (const auto& registration : registrations)
        m_restorers.push_back(registration.saver());
}

DVAScopedRegistrations::~DVAScopedRegistrations()
{
    for (auto& restore : m_restorers)
        restore();
    // What was first used while this guard lived held nothing before it.
    auto registrations = listedRegistrations();
    for (std::size_t index = m_listedCount; index < registrations.size(); ++index)
        registrations[index].empty();
}

} // namespace ads
