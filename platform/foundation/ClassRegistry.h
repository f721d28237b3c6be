#pragma once

// ClassRegistry: makes objects from class names, as storyboards and server-sent names ask for them.
// It holds only what explicit registerXxx() calls put in at start-up; a static library's static
// initialisers may be dropped by the linker, so nothing registers itself. An unknown name, or a
// name registered under another base type, answers null: a name never picks arbitrary code.
// shared() is the process-wide registry; tests may make their own. Registration and creation are
// synchronised, so any thread may use it.

#include "platform/foundation/Mutex.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class ClassRegistry {
public:
    template<typename Base> using Factory = std::function<std::unique_ptr<Base>()>;

    static ClassRegistry& shared();

    // Registers a class by name under the base type callers create it as:
    // registerClass<ViewController>("HomeVC", [] { return std::make_unique<HomeVC>(); }).
    // Registering a name again replaces the earlier factory.
    template<typename Base> void registerClass(std::string name, Factory<Base> factory)
    {
        MutexLocker lock(m_mutex);
        m_factories.insert_or_assign(std::move(name), std::any(std::move(factory)));
    }

    // A new object of the named class, or null when the name is unknown, was registered under a
    // different base type, or its factory answers null.
    template<typename Base> std::unique_ptr<Base> create(std::string_view name) const
    {
        Factory<Base> factory;
        {
            MutexLocker lock(m_mutex);
            auto entry = m_factories.find(name);
            if (entry == m_factories.end())
                return nullptr;
            auto* typed = std::any_cast<Factory<Base>>(&entry->second);
            if (!typed || !*typed)
                return nullptr;
            factory = *typed;
        }
        // Called outside the lock so a constructor may create further registered classes.
        return factory();
    }

    bool containsClass(std::string_view name) const;

private:
    mutable Mutex m_mutex;
    std::map<std::string, std::any, std::less<>> m_factories GUARDED_BY(m_mutex);
};

} // namespace platform
