/*
 * Buffers event records behind a mutex until a logger takes them. create() builds an instance only
 * while a logbook configuration exists and is enabled. bufferEvent turns one event into a record
 * and hands it to bufferParameters, which appends and trims from the front.
 * reportBufferedEventsToLogger drains everything under the lock and reports outside it.
 */
#include "ads/telemetry/DVABufferedLogbookLogger.h"

#include "ads/telemetry/DVALogbookConfig.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"

namespace ads {

std::unique_ptr<DVABufferedLogbookLogger> DVABufferedLogbookLogger::create()
{
    auto config = DVALogbookConfig::current();
    if (!config || !config->enabled)
        return nullptr;
    return std::make_unique<DVABufferedLogbookLogger>(
        PrivateTag{}, static_cast<std::size_t>(config->maxBufferedCommandSize));
}

DVABufferedLogbookLogger::DVABufferedLogbookLogger(PrivateTag, std::size_t bufferedCommandSize)
    : m_bufferedCommandSize(bufferedCommandSize)
{
}

void DVABufferedLogbookLogger::bufferEvent(const std::optional<platform::Dictionary>& event)
{
    if (!event)
        return;
    // An event that yields no record is dropped silently.
    if (auto record = DVALogbookCommandParameters(kDVALogbookBufferedID, *event))
        bufferParameters({platform::Value(std::move(*record))});
}

void DVABufferedLogbookLogger::bufferParameters(const platform::Array& records)
{
    platform::MutexLocker lock(m_mutex);
    m_bufferedCommands.insert(m_bufferedCommands.end(), records.begin(), records.end());
    // Oldest first: with a size of 3, two buffered and three appended makes five, so the two
    // oldest go. With a size of 0 the buffer always ends empty.
    while (m_bufferedCommands.size() > m_bufferedCommandSize)
        m_bufferedCommands.pop_front();
}

void DVABufferedLogbookLogger::reportBufferedEventsToLogger(DVALogbookLogger* logger)
{
    if (!logger)
        return;
    // Moved out under the lock and reported after it is released, so the logger's call never runs
    // while m_mutex is held; records buffered in between wait for the next flush.
    platform::Array records;
    {
        platform::MutexLocker lock(m_mutex);
        records.assign(std::make_move_iterator(m_bufferedCommands.begin()),
                       std::make_move_iterator(m_bufferedCommands.end()));
        m_bufferedCommands.clear();
    }
    if (!records.empty())
        logger->reportBufferedParameters(records);
}

std::size_t DVABufferedLogbookLogger::bufferedCommandCount() const
{
    platform::MutexLocker lock(m_mutex);
    return m_bufferedCommands.size();
}

} // namespace ads
