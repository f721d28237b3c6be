#pragma once

// The last few harvested contents, by sequence number, oldest first out; an ad request takes the
// one with the best score. Used on the content-hashing serial queue; the served read may come from
// the requesting thread, so every method takes the queue's mutex.

#include "ads/foundation/DVAContent.h"
#include "platform/foundation/Mutex.h"

#include <map>
#include <memory>
#include <vector>

namespace ads {

class DVAContentQueue {
public:
    explicit DVAContentQueue(uint64_t size) : m_size(size) {}

    void enqueueContent(std::shared_ptr<DVAContent> content);
    // Drops the older of every pair sharing the content's fingerprint.
    void deduplicate(const DVAContent& content);
    // The content with the greatest positive score; null when none has one.
    std::shared_ptr<DVAContent> contentWithHighestScore() const;
    std::shared_ptr<DVAContent> contentWithSequenceNumber(uint64_t sequenceNumber) const;
    // The best content's fingerprint, its score lowered so the next request prefers another.
    std::optional<std::string> fingerprintWithServedPenaltyDeduction();

private:
    void removeSequenceNumber(uint64_t sequenceNumber) REQUIRES(m_mutex);

    const uint64_t m_size;
    mutable platform::Mutex m_mutex;
    std::map<uint64_t, std::shared_ptr<DVAContent>> m_contents GUARDED_BY(m_mutex);
    std::vector<uint64_t> m_sequenceNumbers GUARDED_BY(m_mutex);
};

} // namespace ads
