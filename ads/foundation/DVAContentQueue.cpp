/*
 * Holds at most m_size contents. The map finds a content by sequence number, and the vector
 * records arrival order for eviction. deduplicate() and enqueueContent() maintain both under the
 * mutex. Serving reads the best positive score and lowers it, so repeated requests move on to
 * other contents.
 */
#include "ads/foundation/DVAContentQueue.h"

#include <algorithm>

namespace ads {

// The caller holds m_mutex, and both structures are updated together so they stay in step.
void DVAContentQueue::removeSequenceNumber(uint64_t sequenceNumber)
{
    m_contents.erase(sequenceNumber);
    std::erase(m_sequenceNumbers, sequenceNumber);
}

void DVAContentQueue::enqueueContent(std::shared_ptr<DVAContent> content)
{
    // A null content and a queue of size zero store nothing.
    if (!content || m_size == 0)
        return;
    platform::MutexLocker lock(m_mutex);
    // Eviction follows arrival order, not score.
    if (m_sequenceNumbers.size() >= m_size)
        removeSequenceNumber(m_sequenceNumbers.front());
    m_contents.insert_or_assign(content->sequenceNumber(), content);
    m_sequenceNumbers.push_back(content->sequenceNumber());
}

void DVAContentQueue::deduplicate(const DVAContent& content)
{
    platform::MutexLocker lock(m_mutex);
    std::vector<uint64_t> older;
    for (const auto& [sequenceNumber, stored] : m_contents) {
        if (sequenceNumber != content.sequenceNumber() && stored->fingerprint() == content.fingerprint())
            older.push_back(std::min(sequenceNumber, content.sequenceNumber()));
    }
    for (auto sequenceNumber : older)
        removeSequenceNumber(sequenceNumber);
}

std::shared_ptr<DVAContent> DVAContentQueue::contentWithHighestScore() const
{
    platform::MutexLocker lock(m_mutex);
    std::shared_ptr<DVAContent> best;
    for (const auto& [sequenceNumber, content] : m_contents) {
        // Only a strictly greater score replaces the current best, and the map iterates in
        // ascending sequence order. On a tie, the lower sequence number is therefore served.
        if (content->score() > 0 && (!best || content->score() > best->score()))
            best = content;
    }
    return best;
}

std::shared_ptr<DVAContent> DVAContentQueue::contentWithSequenceNumber(uint64_t sequenceNumber) const
{
    platform::MutexLocker lock(m_mutex);
    auto found = m_contents.find(sequenceNumber);
    return found == m_contents.end() ? nullptr : found->second;
}

std::optional<std::string> DVAContentQueue::fingerprintWithServedPenaltyDeduction()
{
    // The lookup and the deduction take the lock separately, and the deduction itself is atomic.
    auto content = contentWithHighestScore();
    if (!content)
        return std::nullopt;
    content->deductServedPenalty();
    return content->fingerprint();
}

} // namespace ads
