#include "platform/foundation/ClassRegistry.h"

namespace platform {

ClassRegistry& ClassRegistry::shared()
{
    // Never destroyed: objects made at exit may still look classes up.
    static auto* registry = new ClassRegistry;
    return *registry;
}

bool ClassRegistry::containsClass(std::string_view name) const
{
    MutexLocker lock(m_mutex);
    return m_factories.find(name) != m_factories.end();
}

} // namespace platform
