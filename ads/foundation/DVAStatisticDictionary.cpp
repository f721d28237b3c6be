/*
 * Keeps a statistics dictionary whose changes each run as asynchronous blocks on its own serial
 * queue, while reads run synchronously on that queue, so a read sees every change queued before
 * it. A change may ask for the delegate to be told. One notification block is then queued behind
 * the waiting changes, and it posts didUpdateStatisticDictionary to the delegate's notification
 * queue, so a burst of changes produces one call. Arrays under a key can be capped, which drops
 * their oldest elements. didFinishModifying ends all changes, lets a pending notification through
 * and drops the delegate.
 */
#include "ads/foundation/DVAStatisticDictionary.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAThreading.h"

#include <cstdio>

namespace ads {

// The private tag leaves these factories as the only way to create one, always as a shared
// pointer, which the changes need for shared_from_this.
std::shared_ptr<DVAStatisticDictionary>
DVAStatisticDictionary::initWithQueueLabelDelegate(std::string label,
                                                   std::weak_ptr<DVAStatisticDictionaryDelegate> delegate)
{
    return std::make_shared<DVAStatisticDictionary>(PrivateTag{}, std::move(label), std::move(delegate));
}

std::shared_ptr<DVAStatisticDictionary>
DVAStatisticDictionary::initWithDelegate(std::weak_ptr<DVAStatisticDictionaryDelegate> delegate)
{
    return initWithQueueLabelDelegate(DVAQueueLabel("statistics"), std::move(delegate));
}

std::shared_ptr<DVAStatisticDictionary> DVAStatisticDictionary::create()
{
    // With no delegate, changes still apply, but no notification is ever posted.
    return initWithDelegate({});
}

DVAStatisticDictionary::DVAStatisticDictionary(PrivateTag, std::string label,
                                               std::weak_ptr<DVAStatisticDictionaryDelegate> delegate)
    : m_serialQueue(DVACreateDispatchQueueWithQoS(std::move(label))), m_delegate(std::move(delegate))
{
}

DVAStatisticDictionary::~DVAStatisticDictionary()
{
    // An empty sync waits until blocks already on the serial queue, such as a notification block
    // that holds only a weak reference, have run.
    m_serialQueue->sync([] {});
}

void DVAStatisticDictionary::dispatchAsyncShouldNotifyDelegate(
    bool shouldNotifyDelegate, std::function<void(DVAStatisticDictionary&)> change)
{
    // The change block holds a strong reference, so the dictionary lives until each queued change
    // has run.
    m_serialQueue->asyncAccess([self = shared_from_this(), shouldNotifyDelegate, change = std::move(change)] {
        ON_QUEUE(*self->m_serialQueue);
        // After didFinishModifying, later changes are dropped without being applied.
        if (!self->m_allowDictionaryModification)
            return;
        change(*self);
        // Only one notification block is queued at a time. Changes made while it waits are covered
        // by that one call.
        if (shouldNotifyDelegate && !self->m_hasEnqueuedNotificationBlock)
            self->enqueueNotificationBlock();
    });
}

void DVAStatisticDictionary::enqueueNotificationBlock()
{
    m_hasEnqueuedNotificationBlock = true;
    // Queued behind every change already waiting, so one call reports the whole burst.
    m_serialQueue->async([weakSelf = weak_from_this()] {
        // Weak, so a pending notification does not keep the dictionary alive.
        auto self = weakSelf.lock();
        if (!self)
            return;
        ON_QUEUE(*self->m_serialQueue);
        // Cleared before the delegate is told, so a change after this point queues a new
        // notification.
        self->m_hasEnqueuedNotificationBlock = false;
        auto delegate = self->currentDelegate();
        if (!delegate)
            return;
        auto queue = delegate->notificationQueue();
        if (!queue)
            return;
        // The dictionary and the delegate are resolved again when the call runs, since either may
        // be gone by then.
        queue->async([weakSelf] {
            auto strongSelf = weakSelf.lock();
            if (!strongSelf)
                return;
            if (auto strongDelegate = strongSelf->currentDelegate())
                strongDelegate->didUpdateStatisticDictionary(*strongSelf);
        });
    });
}

std::shared_ptr<DVAStatisticDictionaryDelegate> DVAStatisticDictionary::currentDelegate() const
{
    // The delegate has its own mutex because it is set from callers' threads and read on the
    // serial and notification queues.
    platform::MutexLocker lock(m_delegateLock);
    return m_delegate.lock();
}

void DVAStatisticDictionary::resizeArrayToMaxSize(platform::Array& array, int64_t maxSize)
{
    // A negative maximum means no cap. With five elements and a maximum of 3, the first two are
    // erased and the last three kept. A maximum of 0 empties the array.
    if (maxSize < 0 || array.size() <= static_cast<uint64_t>(maxSize))
        return;
    array.erase(array.begin(), array.end() - maxSize);
}

void DVAStatisticDictionary::setObjectForKeyShouldNotifyDelegate(const platform::Value& value,
                                                                 std::string key, bool shouldNotifyDelegate)
{
    dispatchAsyncShouldNotifyDelegate(shouldNotifyDelegate,
                                      [value, key = std::move(key)](DVAStatisticDictionary& self) {
                                          ON_QUEUE(*self.m_serialQueue);
                                          // A null value removes the key instead of storing null.
                                          if (value.isNull())
                                              self.m_statistics.remove(key);
                                          else
                                              self.m_statistics.set(key, value);
                                      });
}

void DVAStatisticDictionary::setObjectForKeyedSubscript(const platform::Value& value, std::string key)
{
    // The subscript setter never notifies.
    setObjectForKeyShouldNotifyDelegate(value, std::move(key), false);
}

void DVAStatisticDictionary::addEntriesFromDictionaryShouldNotifyDelegate(const platform::Dictionary& entries,
                                                                          bool shouldNotifyDelegate)
{
    dispatchAsyncShouldNotifyDelegate(shouldNotifyDelegate, [entries](DVAStatisticDictionary& self) {
        ON_QUEUE(*self.m_serialQueue);
        // Keys present in entries are overwritten, and all other keys are left alone.
        for (const auto& [key, value] : entries)
            self.m_statistics.set(key, value);
    });
}

void DVAStatisticDictionary::addNumberToNumberForKeyShouldNotifyDelegate(int64_t number, std::string key,
                                                                         bool shouldNotifyDelegate)
{
    dispatchAsyncShouldNotifyDelegate(shouldNotifyDelegate,
                                      [number, key = std::move(key)](DVAStatisticDictionary& self) {
                                          ON_QUEUE(*self.m_serialQueue);
                                          const auto* current = self.m_statistics.get(key);
                                          // A non-numeric value under the key is left as it is. An
                                          // absent one counts as 0, so incrementing a new key
                                          // stores 1.
                                          if (current && !current->isNumber())
                                              return;
                                          int64_t sum = (current ? current->integerValue() : 0) + number;
                                          self.m_statistics.set(key, sum);
                                      });
}

void DVAStatisticDictionary::incrementNumberForKeyShouldNotifyDelegate(std::string key,
                                                                       bool shouldNotifyDelegate)
{
    addNumberToNumberForKeyShouldNotifyDelegate(1, std::move(key), shouldNotifyDelegate);
}

void DVAStatisticDictionary::decrementNumberForKeyShouldNotifyDelegate(std::string key,
                                                                       bool shouldNotifyDelegate)
{
    addNumberToNumberForKeyShouldNotifyDelegate(-1, std::move(key), shouldNotifyDelegate);
}

void DVAStatisticDictionary::addObjectToArrayWithKeyShouldNotifyDelegate(const platform::Value& object,
                                                                         std::string key,
                                                                         bool shouldNotifyDelegate)
{
    dispatchAsyncShouldNotifyDelegate(
        shouldNotifyDelegate, [object, key = std::move(key)](DVAStatisticDictionary& self) {
            ON_QUEUE(*self.m_serialQueue);
            auto* current = self.m_statistics.getMutable(key);
            // An absent key first gets an empty array. If the key holds something other than an
            // array, it is left unchanged and the object is dropped.
            if (!current) {
                self.m_statistics.set(key, platform::Array{});
                current = self.m_statistics.getMutable(key);
            }
            auto* array = current->mutableArray();
            if (!array)
                return;
            array->push_back(object);
            // The cap is applied after each push and drops from the front, so the newest elements
            // remain.
            if (auto maximum = self.m_arrayMaxSize.find(key); maximum != self.m_arrayMaxSize.end())
                resizeArrayToMaxSize(*array, maximum->second);
        });
}

void DVAStatisticDictionary::setMaxSizeForArrayWithKey(int64_t maxSize, std::string key)
{
    dispatchAsyncShouldNotifyDelegate(false, [maxSize, key = std::move(key)](DVAStatisticDictionary& self) {
        ON_QUEUE(*self.m_serialQueue);
        // A negative size removes the cap but leaves the array at its current length.
        if (maxSize < 0) {
            self.m_arrayMaxSize.erase(key);
            return;
        }
        self.m_arrayMaxSize.insert_or_assign(key, maxSize);
        // A new cap also trims an existing array at once.
        if (auto* current = self.m_statistics.getMutable(key)) {
            if (auto* array = current->mutableArray())
                resizeArrayToMaxSize(*array, maxSize);
        }
    });
}

void DVAStatisticDictionary::removeAllObjects()
{
    // Clears the statistics but keeps the array caps.
    dispatchAsyncShouldNotifyDelegate(false, [](DVAStatisticDictionary& self) {
        ON_QUEUE(*self.m_serialQueue);
        self.m_statistics = {};
    });
}

std::optional<platform::Value> DVAStatisticDictionary::objectForKeyedSubscript(std::string_view key) const
{
    std::optional<platform::Value> value;
    // Runs after every change queued so far. An absent key yields an empty optional.
    m_serialQueue->sync([&] {
        ON_QUEUE(*m_serialQueue);
        if (const auto* stored = m_statistics.get(key))
            value = *stored;
    });
    return value;
}

platform::Dictionary DVAStatisticDictionary::dictionary() const
{
    platform::Dictionary copy;
    // Returns a copy, so the caller can hold it while changes go on.
    m_serialQueue->syncAccess([&] {
        ON_QUEUE(*m_serialQueue);
        copy = m_statistics;
    });
    return copy;
}

std::string DVAStatisticDictionary::description() const
{
    platform::Value statistics(dictionary());
    // Pretty JSON when it can be made, otherwise the value's own description.
    auto json = dva_JSONStringPretty(statistics, true);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<DVAStatisticDictionary: " + std::string(address) + ">\nqueue: " + m_serialQueue->label() +
           "\nstatistics: " + (json.isError() ? statistics.description() : *json);
}

void DVAStatisticDictionary::setDelegate(std::weak_ptr<DVAStatisticDictionaryDelegate> delegate)
{
    platform::MutexLocker lock(m_delegateLock);
    m_delegate = std::move(delegate);
}

void DVAStatisticDictionary::didFinishModifying()
{
    // Once this returns, every change queued earlier has been applied, and every later one will be
    // dropped.
    m_serialQueue->sync([this] {
        ON_QUEUE(*m_serialQueue);
        m_allowDictionaryModification = false;
    });
    // A second pass lets a notification block queued before the first hand its call on.
    std::shared_ptr<platform::DispatchQueue> notificationQueue;
    // Finds the delegate's queue on the serial queue, after any notification block queued before
    // the first pass has posted its call there.
    m_serialQueue->sync([this, &notificationQueue] {
        if (auto delegate = currentDelegate())
            notificationQueue = delegate->notificationQueue();
    });
    // Drained from here, not from the serial queue: a delegate that reads the dictionary while
    // being told would otherwise wait on the serial queue while the serial queue waits on it.
    if (notificationQueue)
        notificationQueue->sync([] {});
    // The delegate is dropped last, after a pending call has run, and since no new notification
    // can be queued, no further call reaches it.
    setDelegate({});
}

} // namespace ads
