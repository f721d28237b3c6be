/*
 * Keeps configuration values, each with the priority of the write that set it, behind a private
 * serial queue. Writers queue their changes asynchronously while holding the object strongly;
 * reads, encoding and copying go through the queue as well. A write applies only if its priority
 * is at least the stored one and it changes something, and an asynchronous write that changes
 * anything reports to the delegate on a separate queue; the synchronous bulk load used by decoding
 * and copying reports nothing.
 */
#include "ads/foundation/DVAConfiguration.h"

#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ads {

std::shared_ptr<DVAConfiguration> DVAConfiguration::create()
{
    // Building only through create gives every object an owning shared_ptr, which the writers'
    // shared_from_this needs.
    return std::make_shared<DVAConfiguration>(PrivateTag{});
}

DVAConfiguration::DVAConfiguration(PrivateTag)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("application-config"))),
      m_delegateQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("application-config-delegate")))
{
}

DVAConfiguration::~DVAConfiguration()
{
    // Writes capture the configuration strongly, so none can be pending here; the empty sync only
    // makes sure the last one has returned before the dictionaries go.
    m_lockQueue->sync([] {});
}

platform::ErrorOr<std::shared_ptr<DVAConfiguration>>
DVAConfiguration::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    auto parameters = TRY(coder.decodeObjectOfType("parameters", platform::Value::Type::Dictionary));
    auto priorities = TRY(coder.decodeObjectOfType("priorities", platform::Value::Type::Dictionary));
    auto configuration = create();
    platform::Dictionary checkedPriorities;
    if (const auto* dictionary = priorities.asDictionary()) {
        for (const auto& [key, priority] : *dictionary) {
            // A single non-integer priority rejects the whole archive.
            if (!priority.isInteger())
                return platform::Error(platform::keyedArchiveErrorDomain,
                                       platform::keyedArchiveReadCorruptCode,
                                       "The priority of \"" + key + "\" is not an integer.");
            checkedPriorities.set(key, priority);
        }
    }
    const auto* values = parameters.asDictionary();
    // Only keys listed in the priorities are loaded, so a parameter without a priority is dropped.
    configuration->addEntriesFromDictionaryPriorities(values ? *values : platform::Dictionary{},
                                                      checkedPriorities);
    return configuration;
}

std::optional<platform::Value> DVAConfiguration::objectForKeyedSubscript(std::string_view key) const
{
    std::optional<platform::Value> value;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        if (const auto* stored = m_parameters.get(key))
            value = *stored;
    });
    return value;
}

bool DVAConfiguration::updatedBySettingValueWithPriorityForKey(const platform::Value& value, int64_t priority,
                                                               const std::string& key)
{
    // Ties win: with priority 5 stored, a write at 3 is refused and a write at 5 goes through.
    if (const auto* stored = m_priorities.get(key); stored && stored->integerValue() > priority)
        return false;
    const auto* storedValue = m_parameters.get(key);
    // An equal value counts as no change and leaves the stored priority alone: value 1 stored at
    // priority 2, then set again at priority 7, keeps priority 2.
    if (storedValue && !value.isNull() && *storedValue == value)
        return false;
    // Null removes the value but still records its priority, so later lower-priority writes stay
    // blocked.
    if (value.isNull())
        m_parameters.remove(key);
    else
        m_parameters.set(key, value);
    m_priorities.set(key, priority);
    return true;
}

void DVAConfiguration::setObjectForKeyPriority(const platform::Value& value, std::string key,
                                               int64_t priority)
{
    // Holding self strongly keeps the object alive until the write runs, which the destructor's
    // empty sync relies on.
    m_lockQueue->async([self = shared_from_this(), value, key = std::move(key), priority] {
        ON_QUEUE(*self->m_lockQueue);
        if (self->updatedBySettingValueWithPriorityForKey(value, priority, key))
            self->didUpdate();
    });
}

void DVAConfiguration::addEntriesFromDictionaryPriority(const platform::Dictionary& entries, int64_t priority)
{
    m_lockQueue->async([self = shared_from_this(), entries, priority] {
        ON_QUEUE(*self->m_lockQueue);
        bool changed = false;
        // |= rather than ||, so every entry is applied, and one update report covers the whole
        // batch.
        for (const auto& [key, value] : entries)
            changed |= self->updatedBySettingValueWithPriorityForKey(value, priority, key);
        if (changed)
            self->didUpdate();
    });
}

void DVAConfiguration::addEntriesFromDictionaryPriorities(const platform::Dictionary& values,
                                                          const platform::Dictionary& priorities)
{
    // Synchronous so a decoded or copied object is complete on return; no update report is sent.
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        for (const auto& [key, priority] : priorities)
            updatedBySettingValueWithPriorityForKey(values.valueForKey(key), priority.integerValue(), key);
    });
}

std::shared_ptr<DVAConfigurationDelegate> DVAConfiguration::delegate() const
{
    std::shared_ptr<DVAConfigurationDelegate> delegate;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        delegate = m_delegate.lock();
    });
    return delegate;
}

void DVAConfiguration::setDelegate(std::weak_ptr<DVAConfigurationDelegate> delegate)
{
    // Queued on the lock queue, so any write queued after this call reports to the new delegate.
    m_lockQueue->async([self = shared_from_this(), delegate = std::move(delegate)] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_delegate = delegate;
    });
}

void DVAConfiguration::didUpdate()
{
    // Outside the lock: the delegate may well read the configuration back. Never on a concurrent
    // queue: two reports racing could store an older state over a newer one.
    m_delegateQueue->async([weakSelf = weak_from_this(), weakDelegate = m_delegate] {
        // The delegate is the one set when the change was made; if it or the configuration is gone
        // by the time this runs, the report is dropped.
        auto self = weakSelf.lock();
        auto delegate = weakDelegate.lock();
        if (self && delegate)
            delegate->configurationDidUpdate(*self);
    });
}

void DVAConfiguration::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Both dictionaries are written under one sync, so the archive holds a matching pair.
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        coder.encode("parameters", m_parameters);
        coder.encode("priorities", m_priorities);
    });
}

std::shared_ptr<DVAConfiguration> DVAConfiguration::copy() const
{
    platform::Dictionary parameters;
    platform::Dictionary priorities;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        parameters = m_parameters;
        priorities = m_priorities;
    });
    // The copy has its own queues and no delegate.
    auto copied = create();
    copied->addEntriesFromDictionaryPriorities(parameters, priorities);
    return copied;
}

} // namespace ads
