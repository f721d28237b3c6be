/*
 * Keeps the process-wide map from adapter class name to its registered description, guarded by one
 * mutex, and answers which of a set of names are usable ad-network adapters. Registering replaces
 * by name, and lookups hand out shared pointers, so a caller keeps a class it found even after the
 * name is unregistered. The scoped helper swaps a class in for a test and puts the earlier one
 * back when it is destroyed.
 */
#include "ads/mediation/DVAMAdapterRegistry.h"

namespace ads {

DVAMAdapterRegistry& DVAMAdapterRegistry::sharedInstance()
{
    // Never destroyed: a worker may look a class up while the process exits.
    static auto* s_registry = new DVAMAdapterRegistry;
    return *s_registry;
}

void DVAMAdapterRegistry::registerAdapterClass(std::shared_ptr<const DVAMAdapterClass> adapterClass)
{
    // A null class is ignored rather than registered under no name.
    if (!adapterClass)
        return;
    platform::MutexLocker lock(m_mutex);
    m_classes.insert_or_assign(adapterClass->name, std::move(adapterClass));
}

void DVAMAdapterRegistry::unregisterAdapterClass(std::string_view name)
{
    platform::MutexLocker lock(m_mutex);
    // Unregistering a name that is not there does nothing.
    if (auto found = m_classes.find(name); found != m_classes.end())
        m_classes.erase(found);
}

std::shared_ptr<const DVAMAdapterClass> DVAMAdapterRegistry::adapterClassNamed(std::string_view name) const
{
    platform::MutexLocker lock(m_mutex);
    auto found = m_classes.find(name);
    return found == m_classes.end() ? nullptr : found->second;
}

bool DVAMAdapterRegistry::classIsAdapterClass(const DVAMAdapterClass& adapterClass)
{
    return adapterClass.interface == DVAMAdapterInterface::AdNetworkAdapter ||
           adapterClass.interface == DVAMAdapterInterface::RewardBasedVideoAdNetworkAdapter;
}

bool DVAMAdapterRegistry::classImplementsCurrentAdapterAPI(const DVAMAdapterClass& adapterClass)
{
    // A rewarded-video class counts as current whatever its implementsCurrentAPI flag says; a
    // class of interface Other never does.
    if (adapterClass.interface == DVAMAdapterInterface::RewardBasedVideoAdNetworkAdapter)
        return true;
    return adapterClass.interface == DVAMAdapterInterface::AdNetworkAdapter &&
           adapterClass.implementsCurrentAPI;
}

std::set<std::string> DVAMAdapterRegistry::availableAdapterNamesInSet(const std::set<std::string>& names)
{
    std::set<std::string> available;
    // Each name takes the lock on its own, so the result is not one snapshot if another thread
    // registers meanwhile; rewarded-video and Other classes are left out.
    for (const auto& name : names) {
        auto adapterClass = adapterClassNamed(name);
        if (adapterClass && adapterClass->interface == DVAMAdapterInterface::AdNetworkAdapter)
            available.insert(name);
    }
    return available;
}

// m_previous is read before the new class is registered, so it holds what the name had before, or
// null.
DVAMScopedAdapterClass::DVAMScopedAdapterClass(DVAMAdapterClass adapterClass)
    : m_name(adapterClass.name), m_previous(DVAMAdapterRegistry::sharedInstance().adapterClassNamed(m_name))
{
    DVAMAdapterRegistry::sharedInstance().registerAdapterClass(
        std::make_shared<const DVAMAdapterClass>(std::move(adapterClass)));
}

DVAMScopedAdapterClass::~DVAMScopedAdapterClass()
{
    // Scopes for one name must end in the reverse order of their creation for the first one's
    // predecessor to come back.
    if (m_previous)
        DVAMAdapterRegistry::sharedInstance().registerAdapterClass(std::move(m_previous));
    else
        DVAMAdapterRegistry::sharedInstance().unregisterAdapterClass(m_name);
}

} // namespace ads
