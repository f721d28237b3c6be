/*
 * Implements key-value coding and observing: each object keeps a table of getters and setters by
 * key, and an observer list that it shares with the tokens observe() returns.
 * willChangeValueForKey pushes a pending change whose old value is read only if the key has
 * observers; didChangeValueForKey takes the latest pending change for that key, reads the new
 * value, and calls a snapshot of the matching observers. Tokens hold the list weakly and remove
 * their entry when destroyed. Removal and destruction of the object mark entries inactive, so a
 * delivery that is already running skips them.
 */
#include "platform/foundation/KeyValueObserving.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The phone OS reports an unknown key with NSUnknownKeyException; here it is an error value.
constexpr const char* keyValueCodingDomain = "platform.KeyValueCoding";
// Codes within keyValueCodingDomain: a key that was never registered, and a key registered without
// a setter.
enum KeyValueCodingErrorCode : std::int64_t {
    UnknownKey = 1,
    ReadOnlyKey = 2,
};

} // namespace

// The observable holds the list through a shared_ptr and each KeyValueObservation holds it weakly,
// so a token that outlives the object finds no list and does nothing.
struct KeyValueObserverList {
    struct Entry {
        std::uint64_t identifier;
        std::string key;
        KeyValueObservable::ObserverCallback callback;
        // Cleared when the entry is removed or its object is destroyed; a delivery that copied the
        // entry earlier checks this flag before each call.
        bool isActive{true};
    };

    // Entries are shared so that a delivery's snapshot keeps them alive after remove() erases them
    // from this vector.
    std::vector<std::shared_ptr<Entry>> entries;
    // Starts at 1 and only increases, so identifiers are never reused within one list.
    std::uint64_t nextIdentifier{1};

    bool hasObservers(std::string_view key) const
    {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const auto& entry) { return entry->key == key; });
    }

    void remove(std::uint64_t identifier)
    {
        std::erase_if(entries, [&](const auto& entry) {
            if (entry->identifier != identifier)
                return false;
            // The entry is marked before it is erased, so any snapshot still holding it skips it.
            entry->isActive = false;
            return true;
        });
    }
};

struct KeyValueObservable::Properties {
    struct Accessors {
        Getter getter;
        Setter setter;
    };
    struct PendingChange {
        std::string key;
        std::optional<Value> oldValue; // Nothing when no one observed the key as the change began.
    };

    // std::less<> lets find() take a string_view without building a std::string.
    std::map<std::string, Accessors, std::less<>> accessors;
    // Nested will/did pairs push and pop here like a stack.
    std::vector<PendingChange> pendingChanges;
};

KeyValueObservation::KeyValueObservation(std::weak_ptr<KeyValueObserverList> list, std::uint64_t identifier)
    : m_list(std::move(list)), m_identifier(identifier)
{
}

KeyValueObservation::~KeyValueObservation()
{
    // The lock fails once the observable is gone, because it holds the only owning pointer to the
    // list; then there is nothing to remove.
    if (auto list = m_list.lock())
        list->remove(m_identifier);
}

KeyValueObservable::KeyValueObservable()
    : m_observers(std::make_shared<KeyValueObserverList>()), m_properties(std::make_unique<Properties>())
{
}

KeyValueObservable::~KeyValueObservable()
{
    // A delivery still running further up the stack (an observer destroyed this object) must not
    // call the remaining observers with a dead object.
    for (auto& entry : m_observers->entries)
        entry->isActive = false;
}

void KeyValueObservable::registerProperty(std::string key, Getter getter, Setter setter)
{
    // Registering a key again replaces both of its accessors.
    m_properties->accessors.insert_or_assign(std::move(key),
                                             Properties::Accessors{std::move(getter), std::move(setter)});
}

Value KeyValueObservable::valueForKey(std::string_view key) const
{
    auto found = m_properties->accessors.find(key);
    if (found == m_properties->accessors.end() || !found->second.getter)
        return {};
    return found->second.getter();
}

ErrorOr<void> KeyValueObservable::setValueForKey(std::string_view key, const Value& value)
{
    auto found = m_properties->accessors.find(key);
    if (found == m_properties->accessors.end())
        return Error(keyValueCodingDomain, UnknownKey,
                     "No property for the key \"" + std::string(key) + "\"");
    if (!found->second.setter)
        return Error(keyValueCodingDomain, ReadOnlyKey,
                     "The property \"" + std::string(key) + "\" is read-only");
    // Called through a copy: a setter that re-registers its own key must not destroy itself mid-call.
    auto setter = found->second.setter;
    return setter(value);
}

std::unique_ptr<KeyValueObservation> KeyValueObservable::observe(std::string key, ObserverCallback callback)
{
    auto identifier = m_observers->nextIdentifier++;
    m_observers->entries.push_back(std::make_shared<KeyValueObserverList::Entry>(
        KeyValueObserverList::Entry{identifier, std::move(key), std::move(callback)}));
    return std::make_unique<KeyValueObservation>(m_observers, identifier);
}

void KeyValueObservable::willChangeValueForKey(std::string_view key)
{
    std::optional<Value> oldValue;
    // The getter runs only when the key has an observer. An observer added during the change
    // therefore receives a null old value.
    if (m_observers->hasObservers(key))
        oldValue = valueForKey(key);
    m_properties->pendingChanges.push_back({std::string(key), std::move(oldValue)});
}

void KeyValueObservable::didChangeValueForKey(std::string_view key)
{
    auto& pending = m_properties->pendingChanges;
    // The search runs from the back, so nested pairs for the same key match the innermost will
    // first.
    auto found =
        std::find_if(pending.rbegin(), pending.rend(), [&](const auto& change) { return change.key == key; });
    // A did without a matching will announces nothing.
    if (found == pending.rend())
        return;
    KeyValueChange change{this, std::string(key), found->oldValue.value_or(Value()), {}};
    // std::next(found).base() is the forward iterator to the same element that found points to.
    pending.erase(std::next(found).base());

    // The snapshot means that observers added or removed during delivery cannot change which
    // entries this loop visits.
    std::vector<std::shared_ptr<KeyValueObserverList::Entry>> recipients;
    for (const auto& entry : m_observers->entries) {
        if (entry->key == key)
            recipients.push_back(entry);
    }
    // With no observers, the getter for the new value is never called.
    if (recipients.empty())
        return;
    change.newValue = valueForKey(key);
    // No member is touched after the first call: an observer may destroy this object.
    for (const auto& entry : recipients) {
        if (entry->isActive && entry->callback)
            entry->callback(change);
    }
}

} // namespace platform
