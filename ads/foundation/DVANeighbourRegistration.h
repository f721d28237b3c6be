#pragma once

// The one registered implementation of an interface that a library earlier in the SDK's order calls
// and a later library implements (the pinger, the SDK-core controller, ...). Each interface's header
// offers a pair of functions over it, `DVARegisterX(implementation)` and `DVARegisteredX()`; the
// later library calls the first from its own registration function at start-up, tests register
// doubles and register null afterwards. Whatever is not registered reads null and is skipped, so
// every library runs on its own.
//
// Registration and lookup may happen on any thread.

#include "platform/foundation/Mutex.h"

#include <memory>

namespace ads {

template<typename Interface> class DVANeighbourRegistration {
public:
    // Null unregisters it.
    static void set(std::shared_ptr<Interface> implementation)
    {
        auto& slot = storage();
        platform::MutexLocker lock(slot.mutex);
        slot.implementation = std::move(implementation);
    }

    static std::shared_ptr<Interface> get()
    {
        auto& slot = storage();
        platform::MutexLocker lock(slot.mutex);
        return slot.implementation;
    }

private:
    struct Storage {
        platform::Mutex mutex;
        std::shared_ptr<Interface> implementation GUARDED_BY(mutex);
    };

    // Never destroyed: a worker may still look a neighbour up while the process exits.
    static Storage& storage()
    {
        static auto* s_storage = new Storage;
        return *s_storage;
    }
};

} // namespace ads
