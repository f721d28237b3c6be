/*
 * Gives each requester an identifier from a process-wide atomic counter, the first being 1, and on
 * destruction reports the request ended to the application counting it, if that application still
 * exists.
 */
#include "ads/foundation/DVARequester.h"

#include "ads/foundation/DVAApplication.h"

#include <atomic>

namespace ads {

namespace {

uint64_t nextRequesterIdentifier()
{
    static std::atomic<uint64_t> s_last{0};
    return ++s_last;
}

} // namespace

DVARequester::DVARequester() : m_identifier(nextRequesterIdentifier()) {}

DVARequester::~DVARequester()
{
    if (auto application = m_countedBy.lock())
        application->requesterDidEndRequestWithIdentifier(m_identifier);
}

} // namespace ads
