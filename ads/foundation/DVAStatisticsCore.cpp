/*
 * Keeps named arrays in memory on a private serial queue and mirrors them into user defaults under
 * a key built from the identifier. Each change is queued asynchronously with a strong reference,
 * so the core lives until the change runs; the change then calls savePersistentStatisticsSoon.
 * That call queues at most one save at a time, guarded by m_hasPendingSave, and
 * savePendingStatistics clears the flag and writes. The destructor, savePendingStatisticsNow and
 * the terminate callback flush a pending save synchronously on the same queue.
 */
#include "ads/foundation/DVAStatisticsCore.h"

#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ads {

std::shared_ptr<DVAStatisticsCore> DVAStatisticsCore::create()
{
    auto core = std::make_shared<DVAStatisticsCore>(PrivateTag{});
    // The observer holds the core weakly, so registering it does not keep the core alive, and a
    // notification that arrives after the core is gone does nothing.
    std::weak_ptr<DVAStatisticsCore> weakCore = core;
    core->m_terminateObserver = platform::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationWillTerminateNotification", nullptr, [weakCore](const platform::Notification&) {
            if (auto strongCore = weakCore.lock())
                strongCore->applicationWillTerminate();
        });
    return core;
}

DVAStatisticsCore::DVAStatisticsCore(PrivateTag)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("statistics")))
{
}

DVAStatisticsCore::~DVAStatisticsCore()
{
    m_terminateObserver.reset();
    // shared_from_this is not usable while the core is being destroyed, so the final save runs
    // synchronously with this.
    m_lockQueue->sync([this] {
        ON_QUEUE(*m_lockQueue);
        savePendingStatistics();
    });
}

void DVAStatisticsCore::savePendingStatisticsNow()
{
    m_lockQueue->sync([this] {
        ON_QUEUE(*m_lockQueue);
        savePendingStatistics();
    });
}

void DVAStatisticsCore::setIdentifier(const std::string& identifier)
{
    std::optional<std::string> key;
    // With no key, savePersistentStatistics returns early, but statistics still gather in memory.
    if (!identifier.empty())
        key = "doruva_stats_" + identifier;
    m_lockQueue->async([self = shared_from_this(), key = std::move(key)] {
        ON_QUEUE(*self->m_lockQueue);
        // Setting "u1" twice loads only once. Switching to an empty identifier stops persisting
        // but keeps what is in memory.
        if (key == self->m_userDefaultsKey)
            return;
        self->m_userDefaultsKey = key;
        if (!key)
            return;
        // Loading schedules no save, so the merged form is written only with the next change.
        auto stored = DVAUserDefaults().dictionaryForKey(*key);
        if (!stored)
            return;
        for (const auto& [name, value] : *stored) {
            // Only arrays belong here; anything else in the stored form is ignored.
            if (value.isArray())
                self->m_statistics.set(name, value);
        }
    });
}

void DVAStatisticsCore::takeUpArraysOf(platform::Dictionary statistics)
{
    m_lockQueue->async([self = shared_from_this(), statistics = std::move(statistics)] {
        ON_QUEUE(*self->m_lockQueue);
        for (const auto& [name, value] : statistics) {
            if (value.isArray())
                self->m_statistics.set(name, value);
        }
        self->savePersistentStatisticsSoon();
    });
}

platform::Dictionary DVAStatisticsCore::statistics() const
{
    platform::Dictionary copy;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        copy = m_statistics;
    });
    return copy;
}

std::optional<platform::Array> DVAStatisticsCore::arrayForKey(std::string_view key) const
{
    std::optional<platform::Array> array;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        // A key that holds a non-array yields nullopt, the same as an absent key.
        if (const auto* value = m_statistics.get(key); value && value->isArray())
            array = *value->asArray();
    });
    return array;
}

void DVAStatisticsCore::appendStringToArrayForKey(std::string text, std::string key)
{
    appendValueToArrayForKey(std::move(text), std::move(key));
}

void DVAStatisticsCore::appendDictionaryToArrayForKey(platform::Dictionary dictionary, std::string key)
{
    appendValueToArrayForKey(std::move(dictionary), std::move(key));
}

void DVAStatisticsCore::appendValueToArrayForKey(platform::Value value, std::string key)
{
    m_lockQueue->async([self = shared_from_this(), value = std::move(value), key = std::move(key)] {
        ON_QUEUE(*self->m_lockQueue);
        platform::Array array;
        // A non-array value under the key is replaced: a key holding "x" becomes ["y"] after "y"
        // is appended.
        if (const auto* current = self->m_statistics.get(key); current && current->isArray())
            array = *current->asArray();
        array.push_back(value);
        self->m_statistics.set(key, std::move(array));
        self->savePersistentStatisticsSoon();
    });
}

void DVAStatisticsCore::removeObjectForKey(std::string key)
{
    m_lockQueue->async([self = shared_from_this(), key = std::move(key)] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_statistics.remove(key);
        self->savePersistentStatisticsSoon();
    });
}

void DVAStatisticsCore::savePersistentStatisticsSoon()
{
    // Statistics come in bursts (a waterfall appends for every adapter): one save after the burst,
    // and the user defaults coalesce their file writes in turn.
    if (m_hasPendingSave)
        return;
    // Example: five appends are queued at once. The first sets the flag and queues the save behind
    // the other four, which find the flag set, so one save writes all five.
    m_hasPendingSave = true;
    // Weakly: a core that goes first saves in its destructor, so its owner finds the save done.
    m_lockQueue->async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) {
            ON_QUEUE(*self->m_lockQueue);
            self->savePendingStatistics();
        }
    });
}

void DVAStatisticsCore::savePendingStatistics()
{
    if (!m_hasPendingSave)
        return;
    // The flag is cleared even when there is no key, so changes made before setIdentifier are
    // written only when a later change schedules a save.
    m_hasPendingSave = false;
    savePersistentStatistics();
}

void DVAStatisticsCore::savePersistentStatistics()
{
    if (!m_userDefaultsKey)
        return;
    DVAUserDefaults().setObjectForKey(m_statistics, *m_userDefaultsKey);
}

void DVAStatisticsCore::applicationWillTerminate()
{
    // The process ends before a coalesced write would run: save and write now.
    savePendingStatisticsNow();
    // This runs on the notification's thread. savePendingStatisticsNow has already waited for the
    // queue, so user defaults hold the latest statistics before synchronize.
    DVAUserDefaults().synchronize();
}

} // namespace ads
