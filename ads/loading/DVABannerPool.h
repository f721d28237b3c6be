#pragma once

// One group of the banner cache: the loaded slots of equivalent banners, oldest first, at most
// "dvas:banner_ad_pool:max_queues" of them (the oldest leaves for a new one). Owned by the banner
// cache and used on its thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace ads {

class DVASlot;

class DVABannerPool {
public:
    // Most entries a server may ask a pool to keep.
    static constexpr int64_t kMaximumEntryCount = 16;

    // An entry already in the pool moves to its end. Nothing for null.
    void addEntry(std::shared_ptr<DVASlot> entry);
    // Takes the oldest entry out; null when empty.
    std::shared_ptr<DVASlot> nextEntry();
    void removeEntry(const std::shared_ptr<DVASlot>& entry);
    size_t count() const { return m_entries.size(); }

private:
    std::deque<std::shared_ptr<DVASlot>> m_entries;
};

} // namespace ads
