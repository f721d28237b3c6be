#pragma once

// DVALoggingHierarchy: the process-wide registry that ties every object taking part in one ad load (the
// slot, its ad view, the ad view's video player, the banner or interstitial that owns the slot) to a root
// object, and the root to its current logger, so all their events carry one logbook id. It keeps nothing
// alive: an entry whose object or logger is gone reads as missing.
//
// Objects take part through a DVALoggingHierarchyObject member, which gives them a unique id (never
// reused, unlike an address) and removes their entries when it is destroyed. A root's logger change is
// posted as "DVALoggingHierarchyRootObjectLoggerDidChangeNotification" on the thread that set it, with the
// root's id under "root_object_id" in the user info; observeRootObjectLoggerChange() filters by root.
//
// sharedInstance() is never destroyed; tests may make their own. Any thread may call it; the maps are
// guarded by its lock, so a lookup sees every change made before it.

#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ads {

class DVALogbookLogger;

using DVALoggingObjectID = std::uint64_t;

inline constexpr const char* kDVALoggingHierarchyRootObjectLoggerDidChangeNotification =
    "DVALoggingHierarchyRootObjectLoggerDidChangeNotification";
inline constexpr const char* kDVALoggingHierarchyRootObjectIDKey = "root_object_id";

class DVALoggingHierarchy;

// An object's membership: a member of the object, made and destroyed with it. Not copyable.
class DVALoggingHierarchyObject {
public:
    explicit DVALoggingHierarchyObject(DVALoggingHierarchy&);
    DVALoggingHierarchyObject();
    ~DVALoggingHierarchyObject();
    DVALoggingHierarchyObject(const DVALoggingHierarchyObject&) = delete;
    DVALoggingHierarchyObject& operator=(const DVALoggingHierarchyObject&) = delete;

    DVALoggingObjectID objectID() const { return m_objectID; }
    // Expires when the object is destroyed.
    std::weak_ptr<const void> liveness() const { return m_liveness; }

private:
    DVALoggingHierarchy& m_hierarchy;
    const DVALoggingObjectID m_objectID;
    const std::shared_ptr<const int> m_liveness;
};

class DVALoggingHierarchy {
public:
    static DVALoggingHierarchy& sharedInstance();
    DVALoggingHierarchy() = default;

    // Sets (or, with null, removes) the root's logger; the root becomes its own root. Then posts the
    // change notification.
    void setLoggerForRootObject(const std::shared_ptr<DVALogbookLogger>& logger,
                                const DVALoggingHierarchyObject& root);
    // Points every child at the object's root; nothing when the object has none.
    void linkObjectWithChildObjects(const DVALoggingHierarchyObject& object,
                                    const std::vector<const DVALoggingHierarchyObject*>& children);
    // Nothing for an object never registered, or whose root is gone.
    std::optional<DVALoggingObjectID> rootObjectForObject(const DVALoggingHierarchyObject& object) const;
    std::shared_ptr<DVALogbookLogger> loggerForObject(const DVALoggingHierarchyObject& object) const;
    void removeObject(DVALoggingObjectID);
    // Does nothing: the registry lets go of a destroyed logger by itself.
    void removeLogger(const DVALogbookLogger&) {}

    // Calls `callback` on the posting thread each time the root's logger changes.
    [[nodiscard]] std::unique_ptr<platform::ObserverToken>
    observeRootObjectLoggerChange(DVALoggingObjectID root, std::function<void()> callback);

    DVALoggingObjectID nextObjectID();

private:
    struct RootEntry {
        DVALoggingObjectID rootID;
        std::weak_ptr<const void> rootLiveness;
    };

    std::optional<DVALoggingObjectID> liveRoot(DVALoggingObjectID) const REQUIRES(m_mutex);

    mutable platform::Mutex m_mutex;
    std::unordered_map<DVALoggingObjectID, RootEntry> m_rootMap GUARDED_BY(m_mutex);
    std::unordered_map<DVALoggingObjectID, std::weak_ptr<DVALogbookLogger>> m_loggerMap GUARDED_BY(m_mutex);
    DVALoggingObjectID m_lastObjectID GUARDED_BY(m_mutex){0};
};

} // namespace ads
