/*
 * Keeps two maps under one lock: each object's id to its root's id plus a weak liveness handle of
 * that root, and each root's id to a weak logger. setLoggerForRootObject makes an object its own
 * root and records its logger. linkObjectWithChildObjects copies a parent's entry to its children,
 * so chains of links all end at the one root. Every lookup goes through liveRoot, which treats an
 * entry as missing once the root's liveness handle has expired.
 */
#include "ads/telemetry/DVALoggingHierarchy.h"

namespace ads {

// The id is drawn under the registry's lock, so ids are unique within a registry. Only weak copies
// of the liveness pointer are handed out, so they expire exactly when this member is destroyed.
DVALoggingHierarchyObject::DVALoggingHierarchyObject(DVALoggingHierarchy& hierarchy)
    : m_hierarchy(hierarchy), m_objectID(hierarchy.nextObjectID()), m_liveness(std::make_shared<const int>(0))
{
}

DVALoggingHierarchyObject::DVALoggingHierarchyObject()
    : DVALoggingHierarchyObject(DVALoggingHierarchy::sharedInstance())
{
}

DVALoggingHierarchyObject::~DVALoggingHierarchyObject()
{
    // Children that point at this object keep their entries. They read as missing because
    // m_liveness is destroyed right after this body runs.
    m_hierarchy.removeObject(m_objectID);
}

DVALoggingHierarchy& DVALoggingHierarchy::sharedInstance()
{
    // Allocated and never deleted, so the instance is not destroyed at exit.
    static auto* s_instance = new DVALoggingHierarchy;
    return *s_instance;
}

DVALoggingObjectID DVALoggingHierarchy::nextObjectID()
{
    platform::MutexLocker lock(m_mutex);
    // Pre-increment means the first id is 1, and 0 is never handed out.
    return ++m_lastObjectID;
}

void DVALoggingHierarchy::setLoggerForRootObject(const std::shared_ptr<DVALogbookLogger>& logger,
                                                 const DVALoggingHierarchyObject& root)
{
    {
        platform::MutexLocker lock(m_mutex);
        if (logger)
            m_loggerMap[root.objectID()] = logger;
        else
            m_loggerMap.erase(root.objectID());
        // The root entry is written even for a null logger, so the object stays a root and
        // children can still be linked to it.
        m_rootMap[root.objectID()] = {root.objectID(), root.liveness()};
    }
    // Posted after the lock scope closes, so observer callbacks run without the registry's lock
    // held.
    platform::NotificationCenter::defaultCenter().post(
        kDVALoggingHierarchyRootObjectLoggerDidChangeNotification, nullptr,
        {{kDVALoggingHierarchyRootObjectIDKey, root.objectID()}});
}

void DVALoggingHierarchy::linkObjectWithChildObjects(
    const DVALoggingHierarchyObject& object, const std::vector<const DVALoggingHierarchyObject*>& children)
{
    platform::MutexLocker lock(m_mutex);
    auto found = m_rootMap.find(object.objectID());
    if (found == m_rootMap.end())
        return;
    // The parent's entry is copied, not the parent's id. A grandchild linked through a child lands
    // on the same root, and a child linked before its parent had a root is never updated later.
    auto root = found->second;
    for (const auto* child : children) {
        if (child)
            m_rootMap[child->objectID()] = root;
    }
}

std::optional<DVALoggingObjectID> DVALoggingHierarchy::liveRoot(DVALoggingObjectID object) const
{
    auto found = m_rootMap.find(object);
    // The entry is missing if it was never set or erased, or its root has been destroyed.
    if (found == m_rootMap.end() || found->second.rootLiveness.expired())
        return std::nullopt;
    return found->second.rootID;
}

std::optional<DVALoggingObjectID>
DVALoggingHierarchy::rootObjectForObject(const DVALoggingHierarchyObject& object) const
{
    platform::MutexLocker lock(m_mutex);
    return liveRoot(object.objectID());
}

std::shared_ptr<DVALogbookLogger>
DVALoggingHierarchy::loggerForObject(const DVALoggingHierarchyObject& object) const
{
    platform::MutexLocker lock(m_mutex);
    auto root = liveRoot(object.objectID());
    if (!root)
        return nullptr;
    auto found = m_loggerMap.find(*root);
    // The map holds loggers weakly, so lock() yields null once the logger is gone.
    return found == m_loggerMap.end() ? nullptr : found->second.lock();
}

void DVALoggingHierarchy::removeObject(DVALoggingObjectID object)
{
    platform::MutexLocker lock(m_mutex);
    // Erasing an absent key does nothing, so objects that were never roots or never linked need no
    // check.
    m_rootMap.erase(object);
    m_loggerMap.erase(object);
}

std::unique_ptr<platform::ObserverToken>
DVALoggingHierarchy::observeRootObjectLoggerChange(DVALoggingObjectID root, std::function<void()> callback)
{
    return platform::NotificationCenter::defaultCenter().addObserver(
        kDVALoggingHierarchyRootObjectLoggerDidChangeNotification, nullptr,
        [root, callback = std::move(callback)](const platform::Notification& notification) {
            // Every observer receives every root's notification and only fires when the posted id
            // matches its own root, cast to std::int64_t.
            if (notification.userInfo.valueForKey(kDVALoggingHierarchyRootObjectIDKey).integerValue() ==
                static_cast<std::int64_t>(root))
                callback();
        });
}

} // namespace ads
