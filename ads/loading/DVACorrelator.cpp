#include "ads/loading/DVACorrelator.h"

#include "ads/foundation/DVAThreading.h"

#include <random>

namespace ads {

DVACorrelator::DVACorrelator()
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("correlator"))), m_correlationID(draw())
{
}

DVACorrelator::~DVACorrelator()
{
    // A reset still queued writes into this object.
    m_lockQueue->sync([] {});
}

uint32_t DVACorrelator::draw()
{
    // 0 and 1 are never used: the range leaves them out.
    std::random_device source;
    return std::uniform_int_distribution<uint32_t>(2, 4294967294u)(source);
}

uint32_t DVACorrelator::correlationID() const
{
    uint32_t identifier = 0;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        identifier = m_correlationID;
    });
    return identifier;
}

void DVACorrelator::reset()
{
    m_lockQueue->async([this] {
        ON_QUEUE(*m_lockQueue);
        // A reset always changes the identifier.
        uint32_t identifier = draw();
        while (identifier == m_correlationID)
            identifier = draw();
        m_correlationID = identifier;
    });
}

} // namespace ads
