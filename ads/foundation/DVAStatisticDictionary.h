#pragma once

// A thread-safe dictionary of values, counters and size-capped arrays that tells its delegate,
// coalesced, that it changed: a burst of changes queued together costs one delegate call, made
// after all of them. The application's statistics and every ad's statistics are such dictionaries.
//
// Shared-owned. Every method may be called from any thread: changes go through a private serial
// queue, made at once on the caller's thread while it is idle, and never block; reads wait for the
// changes queued before them. The delegate is told on the queue it names. After didFinishModifying()
// every change is dropped.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAStatisticDictionary;

class DVAStatisticDictionaryDelegate {
public:
    virtual ~DVAStatisticDictionaryDelegate() = default;
    // The queue to be told on; null means "do not tell me".
    virtual std::shared_ptr<platform::DispatchQueue> notificationQueue() = 0;
    virtual void didUpdateStatisticDictionary(DVAStatisticDictionary& dictionary) = 0;
};

class DVAStatisticDictionary : public std::enable_shared_from_this<DVAStatisticDictionary> {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAStatisticDictionary>
    initWithQueueLabelDelegate(std::string label, std::weak_ptr<DVAStatisticDictionaryDelegate> delegate);
    static std::shared_ptr<DVAStatisticDictionary>
    initWithDelegate(std::weak_ptr<DVAStatisticDictionaryDelegate> delegate);
    static std::shared_ptr<DVAStatisticDictionary> create();

    DVAStatisticDictionary(PrivateTag, std::string label,
                           std::weak_ptr<DVAStatisticDictionaryDelegate> delegate);
    ~DVAStatisticDictionary();

    // A null value removes the key.
    void setObjectForKeyShouldNotifyDelegate(const platform::Value& value, std::string key,
                                             bool shouldNotifyDelegate);
    void setObjectForKeyedSubscript(const platform::Value& value, std::string key);
    void addEntriesFromDictionaryShouldNotifyDelegate(const platform::Dictionary& entries,
                                                      bool shouldNotifyDelegate);
    // An absent counter counts as 0; a value that is no number is left alone.
    void addNumberToNumberForKeyShouldNotifyDelegate(int64_t number, std::string key,
                                                     bool shouldNotifyDelegate);
    void incrementNumberForKeyShouldNotifyDelegate(std::string key, bool shouldNotifyDelegate);
    void decrementNumberForKeyShouldNotifyDelegate(std::string key, bool shouldNotifyDelegate);
    // Appends, then trims to the key's maximum (oldest first out); a value that is no array is left alone.
    void addObjectToArrayWithKeyShouldNotifyDelegate(const platform::Value& object, std::string key,
                                                     bool shouldNotifyDelegate);
    // A negative size removes the maximum; otherwise the array is trimmed at once. Never notifies.
    void setMaxSizeForArrayWithKey(int64_t maxSize, std::string key);
    // Never notifies.
    void removeAllObjects();

    std::optional<platform::Value> objectForKeyedSubscript(std::string_view key) const;
    platform::Dictionary dictionary() const;
    // "<DVAStatisticDictionary: 0x…>\nqueue: <label>\nstatistics: <pretty JSON>".
    std::string description() const;

    void setDelegate(std::weak_ptr<DVAStatisticDictionaryDelegate> delegate);
    // Forbids further changes, waits for a pending notification to be delivered, forgets the delegate.
    // Must not be called on the delegate's notification queue.
    void didFinishModifying();

private:
    void dispatchAsyncShouldNotifyDelegate(bool shouldNotifyDelegate,
                                           std::function<void(DVAStatisticDictionary&)> change);
    void enqueueNotificationBlock() REQUIRES(*m_serialQueue);
    std::shared_ptr<DVAStatisticDictionaryDelegate> currentDelegate() const;
    static void resizeArrayToMaxSize(platform::Array& array, int64_t maxSize);

    const std::shared_ptr<platform::DispatchQueue> m_serialQueue;
    platform::Dictionary m_statistics GUARDED_BY(*m_serialQueue);
    std::map<std::string, int64_t, std::less<>> m_arrayMaxSize GUARDED_BY(*m_serialQueue);
    bool m_allowDictionaryModification GUARDED_BY(*m_serialQueue){true};
    bool m_hasEnqueuedNotificationBlock GUARDED_BY(*m_serialQueue){false};

    mutable platform::Mutex m_delegateLock;
    std::weak_ptr<DVAStatisticDictionaryDelegate> m_delegate GUARDED_BY(m_delegateLock);
};

} // namespace ads
