/*
 * Passes the results of one load on in response-index order, whatever order they finish in.
 * Results are kept in an index map under the mutex and drained from m_nextIndex while consecutive
 * indexes are present. Draining waits until setReturnedAdCount has given a positive count. Each
 * result is posted to the main queue with a copy of the deliverer. The last index is final only if
 * at least the requested count came back; otherwise a final "no fill" follows it.
 */
#include "ads/loading/DVAAdLoadResults.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/dispatch/DispatchQueue.h"

#include <utility>
#include <vector>

namespace ads {

DVAAdLoadResults::DVAAdLoadResults(int64_t requestedAdCount, Deliverer deliverer)
    : m_requestedAdCount(requestedAdCount), m_deliverer(std::move(deliverer))
{
}

void DVAAdLoadResults::setReturnedAdCount(int64_t count)
{
    // Zero entries in a response means nothing will ever be inserted, so the final result has to
    // be sent from here.
    if (count < 1) {
        handleLoadResultIsFinalResult(DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), true);
        return;
    }
    platform::MutexLocker lock(m_mutex);
    m_returnedAdCount = count;
}

void DVAAdLoadResults::insertAdLoadResultAtIndex(Result result, int64_t index)
{
    std::vector<std::pair<Result, bool>> ready;
    {
        platform::MutexLocker lock(m_mutex);
        m_results.insert_or_assign(index, std::move(result));
        while (m_returnedAdCount > 0) {
            auto next = m_results.find(m_nextIndex);
            if (next == m_results.end())
                break;
            Result nextResult = std::move(next->second);
            m_results.erase(next);
            ++m_nextIndex;
            // With a returned count of 3, indexes 0 and 1 go out as non-final and index 2 ends the
            // drain.
            if (m_nextIndex < m_returnedAdCount) {
                ready.emplace_back(std::move(nextResult), false);
                continue;
            }
            // With 3 requested and 2 returned, index 1 goes out as non-final and a final "no fill"
            // follows it.
            bool allCameBack = m_returnedAdCount >= m_requestedAdCount;
            ready.emplace_back(std::move(nextResult), allCameBack);
            if (!allCameBack)
                ready.emplace_back(DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), true);
            break;
        }
    }
    // Results are collected under the lock and posted only after it is released.
    for (auto& [readyResult, isFinal] : ready)
        handleLoadResultIsFinalResult(std::move(readyResult), isFinal);
}

void DVAAdLoadResults::handleLoadResultIsFinalResult(Result result, bool isFinalResult)
{
    // The deliverer is copied into the task, so the post does not depend on this object still
    // existing when the main queue runs it.
    platform::DispatchQueue::main().async([deliverer = m_deliverer, result = std::move(result),
                                           isFinalResult] { deliverer(result, isFinalResult); });
}

} // namespace ads
