#pragma once

// A random correlation identifier that a publisher gives to several banner views, interstitials and
// ad loaders, whose slots then send the same value with their requests ("correlation_id").
// Shared-owned by the publisher and those slots. Any thread: the identifier lives on the
// correlator's own serial queue.

#include "platform/dispatch/DispatchQueue.h"

#include <cstdint>
#include <memory>

namespace ads {

class DVACorrelator {
public:
    DVACorrelator();
    ~DVACorrelator();

    // From 2 to 4294967294.
    uint32_t correlationID() const;
    // Draws a new identifier; a read queued after it sees the new one.
    void reset();

private:
    static uint32_t draw();

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    uint32_t m_correlationID GUARDED_BY(*m_lockQueue);
};

} // namespace ads
