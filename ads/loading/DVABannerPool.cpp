/*
 * Keeps a pool's slots in a deque with the oldest in front: adding first removes the same slot, so
 * it moves to the back, then drops from the front until there is room.
 */
#include "ads/loading/DVABannerPool.h"

#include "ads/foundation/DVASettings.h"

#include <algorithm>

namespace ads {

void DVABannerPool::addEntry(std::shared_ptr<DVASlot> entry)
{
    if (!entry)
        return;
    removeEntry(entry);
    // The server setting, 3 by default, capped at kMaximumEntryCount.
    auto capacity =
        std::min(DVASettingsPositiveInteger("dvas:banner_ad_pool:max_queues", 3), kMaximumEntryCount);
    while (static_cast<int64_t>(m_entries.size()) >= capacity)
        m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

std::shared_ptr<DVASlot> DVABannerPool::nextEntry()
{
    if (m_entries.empty())
        return nullptr;
    auto entry = std::move(m_entries.front());
    m_entries.pop_front();
    return entry;
}

void DVABannerPool::removeEntry(const std::shared_ptr<DVASlot>& entry)
{
    if (entry)
        std::erase(m_entries, entry);
}

} // namespace ads
