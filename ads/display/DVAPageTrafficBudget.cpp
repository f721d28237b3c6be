/*
 * Refills credit at the rate, capped at the burst, since the last call, and spends one credit on
 * each call; a call without credit is counted as dropped.
 */
#include "ads/display/DVAPageTrafficBudget.h"

#include <algorithm>

namespace ads {

DVAPageTrafficBudget::Verdict DVAPageTrafficBudget::take(uint64_t nowMilliseconds)
{
    // A clock that went back gives nothing back.
    if (m_lastTaken && nowMilliseconds > *m_lastTaken)
        m_available = std::min(kBurst, m_available + double(nowMilliseconds - *m_lastTaken) *
                                                         kRequestsPerSecond / 1000);
    m_lastTaken = std::max(nowMilliseconds, m_lastTaken.value_or(0));
    if (m_available >= 1) {
        m_available -= 1;
        return Verdict::Allowed;
    }
    ++m_dropped;
    return m_dropped == kDroppedBeforeEnding ? Verdict::EndThePage : Verdict::Dropped;
}

} // namespace ads
