/*
 * Keeps one timing per category in a map sorted by category and mirrors that map into user
 * defaults. setIdentifier must come first, because it loads the stored timings and sets the key;
 * until then every save is skipped. Each save copies the map onto the serial saving queue. The
 * termination notification and the destructor both wait for that queue to empty.
 */
#include "ads/foundation/DVATimingManager.h"

#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"

namespace ads {

DVATimingManager::DVATimingManager() : m_savingQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("timing")))
{
    m_terminateObserver = platform::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationWillTerminateNotification", nullptr,
        [this](const platform::Notification&) { applicationWillTerminate(); });
}

DVATimingManager::~DVATimingManager()
{
    // Unregistering first keeps the callback, which captures this, from running while the manager
    // is torn down; the empty sync then waits for queued saves.
    m_terminateObserver.reset();
    m_savingQueue->sync([] {});
}

void DVATimingManager::setIdentifier(std::string identifier)
{
    m_identifier = std::move(identifier);
    m_userDefaultsKey = "doruva_timing_" + m_identifier;
    auto stored = DVAUserDefaults().dictionaryForKey(*m_userDefaultsKey);
    if (!stored)
        return;
    // Entries that are not dictionaries are skipped, and other categories already in the map stay.
    for (const auto& [category, form] : *stored) {
        if (const auto* dictionary = form.asDictionary())
            m_timings.insert_or_assign(category, DVATiming::initWithDictionaryRepresentation(*dictionary));
    }
}

void DVATimingManager::addTiming(std::shared_ptr<DVATiming> timing)
{
    if (!timing)
        return;
    // A timing with the same category replaces the earlier one.
    m_timings.insert_or_assign(timing->category(), std::move(timing));
    savePersistentTimings();
}

std::shared_ptr<DVATiming> DVATimingManager::addTimingWithCategory(std::string category)
{
    auto timing = std::make_shared<DVATiming>(std::move(category));
    addTiming(timing);
    return timing;
}

std::shared_ptr<DVATiming> DVATimingManager::timingForCategory(std::string_view category) const
{
    auto found = m_timings.find(category);
    return found == m_timings.end() ? nullptr : found->second;
}

void DVATimingManager::removeTimingForCategory(std::string_view category)
{
    if (auto found = m_timings.find(category); found != m_timings.end())
        m_timings.erase(found);
}

std::vector<std::shared_ptr<DVATiming>> DVATimingManager::timings() const
{
    std::vector<std::shared_ptr<DVATiming>> all;
    for (const auto& entry : m_timings)
        all.push_back(entry.second);
    return all;
}

std::vector<std::string> DVATimingManager::categories() const
{
    std::vector<std::string> all;
    for (const auto& entry : m_timings)
        all.push_back(entry.first);
    return all;
}

void DVATimingManager::savePersistentTimings()
{
    if (!m_userDefaultsKey)
        return;
    // The map is copied, so later adds and removes leave this save alone; the timings inside are
    // shared, and their stamps are read under their own mutex on the queue.
    m_savingQueue->async([key = *m_userDefaultsKey, timings = m_timings] {
        platform::Dictionary forms;
        for (const auto& [category, timing] : timings)
            forms.set(category, timing->dictionaryRepresentation());
        // The user defaults coalesce the file write with the other changes around it.
        DVAUserDefaults().setObjectForKey(forms, key);
    });
}

void DVATimingManager::applicationWillTerminate()
{
    // Waits for pending saves before asking the user defaults to synchronize, so the last save is
    // included.
    m_savingQueue->sync([] {});
    DVAUserDefaults().synchronize();
}

} // namespace ads
