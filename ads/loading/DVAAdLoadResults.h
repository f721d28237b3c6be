#pragma once

// Hands the results of one ad loader's load on in the order of the response, whatever order they
// finish in: an ad or an error per response entry, the last one final, or followed by a final "no
// fill" when fewer ads came back than were asked for. Each result reaches the deliverer on a later
// turn of the main queue. Owned by its loader for one load; any thread may insert.

#include "ads/loading/DVALoadable.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace ads {

class DVAAdLoadResults {
public:
    using Result = std::variant<std::shared_ptr<DVALoadable>, platform::Error>;
    using Deliverer = std::function<void(Result result, bool isFinalResult)>;

    DVAAdLoadResults(int64_t requestedAdCount, Deliverer deliverer);

    int64_t requestedAdCount() const { return m_requestedAdCount; }
    // Below 1 delivers "no fill" as the final result at once.
    void setReturnedAdCount(int64_t count);
    void insertAdLoadResultAtIndex(Result result, int64_t index);

private:
    void handleLoadResultIsFinalResult(Result result, bool isFinalResult);

    const int64_t m_requestedAdCount;
    const Deliverer m_deliverer;
    platform::Mutex m_mutex;
    int64_t m_returnedAdCount GUARDED_BY(m_mutex){0};
    int64_t m_nextIndex GUARDED_BY(m_mutex){0};
    std::map<int64_t, Result> m_results GUARDED_BY(m_mutex);
};

} // namespace ads
