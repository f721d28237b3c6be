#pragma once

// Key-value coding and observing for objects that register their properties by key name.
//
// A class derives from KeyValueObservable and, in its constructor, registers each property a caller
// may reach by name with a getter and (unless read-only) a setter. valueForKey()/setValueForKey()
// then read and write it as a Value. A property's own setter announces each change by calling
// willChangeValueForKey() before and didChangeValueForKey() after it, and observers added with
// observe() receive the old and the new value. Setters reached through setValueForKey() are these
// same setters, so a change is announced once however it is made.
//
// The object owns its registrations. An observation lasts as long as the KeyValueObservation that
// observe() returns; the token may outlive the object. Observers may remove themselves or others
// while being called. Single-threaded: use an object and its observations on the object's thread
// (the main thread for views).

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class KeyValueObservable;
struct KeyValueObserverList;

struct KeyValueChange {
    KeyValueObservable* object{nullptr};
    std::string key;
    Value oldValue;
    Value newValue;
};

class KeyValueObservation {
public:
    KeyValueObservation(std::weak_ptr<KeyValueObserverList> list, std::uint64_t identifier);
    ~KeyValueObservation();
    KeyValueObservation(const KeyValueObservation&) = delete;
    KeyValueObservation& operator=(const KeyValueObservation&) = delete;

private:
    std::weak_ptr<KeyValueObserverList> m_list;
    std::uint64_t m_identifier;
};

class KeyValueObservable {
public:
    using Getter = std::function<Value()>;
    using Setter = std::function<ErrorOr<void>(const Value&)>;
    using ObserverCallback = std::function<void(const KeyValueChange&)>;

    KeyValueObservable();
    virtual ~KeyValueObservable();
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;

    // A null Value for a key the object did not register.
    Value valueForKey(std::string_view key) const;
    // Fails for an unknown or read-only key, or when the setter refuses the value.
    ErrorOr<void> setValueForKey(std::string_view key, const Value& value);

    // Calls back after every announced change of the key, with the value before and after it.
    [[nodiscard]] std::unique_ptr<KeyValueObservation> observe(std::string key, ObserverCallback callback);

protected:
    void registerProperty(std::string key, Getter getter, Setter setter = {});

    // Bracket a change of a registered property. Pairs may nest, also for the same key.
    void willChangeValueForKey(std::string_view key);
    void didChangeValueForKey(std::string_view key);

private:
    std::shared_ptr<KeyValueObserverList> m_observers;
    struct Properties;
    std::unique_ptr<Properties> m_properties;
};

} // namespace platform
