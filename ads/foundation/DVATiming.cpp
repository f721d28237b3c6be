/*
 * Implements a timing as two monotonic millisecond stamps under one mutex, with a fixed category
 * name and an atomic explicit-end flag kept outside the lock. Start and end stamp the clock, and
 * the elapsed reading is derived from the pair. The dictionary form carries the category, start
 * and end, and the explicit-end flag is not stored in it.
 */
#include "ads/foundation/DVATiming.h"

#include "ads/foundation/DVAClocks.h"

#include <cstdio>

namespace ads {

namespace {

uint64_t stampFrom(const platform::Dictionary& dictionary, std::string_view key)
{
    const auto* value = dictionary.get(key);
    if (!value || !value->isNumber())
        return 0;
    int64_t stamp = value->integerValue();
    // Zero, negative and missing values all become 0, the unset stamp.
    return stamp > 0 ? static_cast<uint64_t>(stamp) : 0;
}

} // namespace

DVATiming::DVATiming(std::optional<std::string> category)
{
    if (category) {
        m_category = std::move(*category);
        return;
    }
    char name[64];
    // The object's address tells unnamed timings apart; snprintf truncates the name to fit the
    // buffer.
    std::snprintf(name, sizeof name, "DVATiming (%p)", static_cast<const void*>(this));
    m_category = name;
}

std::shared_ptr<DVATiming> DVATiming::initWithDictionaryRepresentation(const platform::Dictionary& dictionary)
{
    const auto* category = dictionary.get("category");
    auto timing = std::make_shared<DVATiming>(
        category && category->isString() ? std::optional(*category->asString()) : std::nullopt);
    // The stamps are GUARDED_BY the mutex, so they are set under it even though no other thread
    // holds the new timing yet.
    platform::MutexLocker lock(timing->m_mutex);
    timing->m_startTimestamp = stampFrom(dictionary, "start");
    timing->m_endTimestamp = stampFrom(dictionary, "end");
    return timing;
}

void DVATiming::start()
{
    uint64_t now = DVAMonotonicMilliseconds();
    platform::MutexLocker lock(m_mutex);
    m_startTimestamp = now;
    // Clearing end makes a restarted timing read as running again.
    m_endTimestamp = 0;
}

void DVATiming::end()
{
    uint64_t now = DVAMonotonicMilliseconds();
    platform::MutexLocker lock(m_mutex);
    if (m_startTimestamp != 0)
        m_endTimestamp = now;
}

uint64_t DVATiming::startTimestamp() const
{
    platform::MutexLocker lock(m_mutex);
    return m_startTimestamp;
}

uint64_t DVATiming::endTimestamp() const
{
    platform::MutexLocker lock(m_mutex);
    return m_endTimestamp;
}

uint64_t DVATiming::elapsedMilliseconds() const
{
    uint64_t now = DVAMonotonicMilliseconds();
    platform::MutexLocker lock(m_mutex);
    // Start 1000 and end 1500 give 500; a timing never started has both stamps at 0 and also gives
    // 0 here. A running timing with start 1000 at now 1300 gives 300 below; a start later than
    // now, from a run with another clock origin, gives 0.
    if (m_endTimestamp >= m_startTimestamp)
        return m_endTimestamp - m_startTimestamp;
    if (m_explicitEnd.load() || now < m_startTimestamp)
        return 0;
    return now - m_startTimestamp;
}

std::string DVATiming::elapsedMillisecondsString() const
{
    return std::to_string(elapsedMilliseconds());
}

platform::Dictionary DVATiming::dictionaryRepresentation() const
{
    platform::MutexLocker lock(m_mutex);
    return platform::Dictionary{
        {"category", m_category}, {"start", m_startTimestamp}, {"end", m_endTimestamp}};
}

} // namespace ads
