/*
 * Keeps one process-wide map from place number to handler maker, guarded by a mutex, and builds a
 * new handler list by calling the makers in ascending place order. The registry is created on
 * first use. It registers two functions with the neighbour registrations: one captures the current
 * makers and returns a function that restores them, and the other empties them.
 */
#include "ads/core/DVADMSGHandlerRegistry.h"

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Mutex.h"

#include <map>

namespace ads {

namespace {

using Makers = std::map<int, DVADMSGHandlerMaker>;

struct Registry {
    platform::Mutex mutex;
    Makers makers GUARDED_BY(mutex);
};

// Declared here because the registry's initialiser refers to them.
Makers registeredMakers();
void replaceMakers(Makers makers);

// Never destroyed, like the neighbour registrations; listed with them so a test's scope puts it back.
Registry& registry()
{
    // A function-local static is initialised once, even if several threads call this at the same
    // time.
    static auto* s_registry = [] {
        detail::DVAListRegistration([] { return [saved = registeredMakers()] { replaceMakers(saved); }; },
                                    [] { replaceMakers({}); });
        return new Registry;
    }();
    return *s_registry;
}

Makers registeredMakers()
{
    auto& shared = registry();
    platform::MutexLocker lock(shared.mutex);
    return shared.makers;
}

void replaceMakers(Makers makers)
{
    auto& shared = registry();
    platform::MutexLocker lock(shared.mutex);
    shared.makers = std::move(makers);
}

} // namespace

void DVARegisterDMSGHandlerMaker(int place, DVADMSGHandlerMaker maker)
{
    auto& shared = registry();
    platform::MutexLocker lock(shared.mutex);
    // operator[] overwrites any maker already at this place.
    shared.makers[place] = std::move(maker);
}

std::vector<std::shared_ptr<DVADMSGHandler>>
DVAMakeRegisteredDMSGHandlers(const DVADMSGHandlerContext& context)
{
    // Made outside the lock: a maker may look up a neighbour.
    std::vector<std::shared_ptr<DVADMSGHandler>> handlers;
    // registeredMakers returns a copy taken under the lock, so the makers run after the lock is
    // released.
    for (const auto& [place, maker] : registeredMakers()) {
        // A maker that gives null adds nothing to the list.
        if (auto handler = maker(context))
            handlers.push_back(std::move(handler));
    }
    return handlers;
}

} // namespace ads
