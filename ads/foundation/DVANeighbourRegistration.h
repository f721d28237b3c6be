#pragma once

// The one registered implementation of an interface that a library earlier in the SDK's order calls
// and a later library implements (the pinger, the SDK-core controller, ...). Each interface's header
// offers a pair of functions over it, `DVARegisterX(implementation)` and `DVARegisteredX()`; the
// later library calls the first from its own registration function at start-up. Whatever is not
// registered reads null and is skipped, so every library runs on its own.
//
// A test that registers anything (itself or through a library's registration function) holds a
// guard that puts back what was there before: DVAScopedRegistrations for every registration at once,
// or DVAScopedNeighbourRegistration for one interface.
//
// Registration and lookup may happen on any thread.

#include "platform/foundation/Mutex.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace ads {

namespace detail {

// Takes what one registration holds now, and gives what puts it back.
using DVARegistrationSaver = std::function<std::function<void()>()>;
// Called once per registration, when it is first used, so that DVAScopedRegistrations knows it;
// `empty` empties it.
void DVAListRegistration(DVARegistrationSaver saver, std::function<void()> empty);

} // namespace detail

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
        static auto* s_storage = [] {
            detail::DVAListRegistration([] { return [saved = get()]() mutable { set(std::move(saved)); }; },
                                        [] { set(nullptr); });
            return new Storage;
        }();
        return *s_storage;
    }
};

// Puts the interface's registration back, when it goes, to what it was when it was made.
template<typename Interface> class DVAScopedNeighbourRegistration {
public:
    DVAScopedNeighbourRegistration() : m_saved(DVANeighbourRegistration<Interface>::get()) {}
    ~DVAScopedNeighbourRegistration() { DVANeighbourRegistration<Interface>::set(std::move(m_saved)); }
    DVAScopedNeighbourRegistration(const DVAScopedNeighbourRegistration&) = delete;
    DVAScopedNeighbourRegistration& operator=(const DVAScopedNeighbourRegistration&) = delete;

private:
    std::shared_ptr<Interface> m_saved;
};

// Test support: puts every registration back, when it goes, to what it was when it was made; one
// that was first used meanwhile goes back to empty.
class DVAScopedRegistrations {
public:
    DVAScopedRegistrations();
    ~DVAScopedRegistrations();
    DVAScopedRegistrations(const DVAScopedRegistrations&) = delete;
    DVAScopedRegistrations& operator=(const DVAScopedRegistrations&) = delete;

private:
    std::vector<std::function<void()>> m_restorers;
    std::size_t m_listedCount{0};
};

} // namespace ads
