#pragma once

// Holds event records while the event-log engine is not loaded, stamped when they happened and marked
// with the id "buffered"; the logger that flushes them puts its own id in. The buffer keeps at most the
// configuration's "max_buffer_size" records: past that the oldest go first.
//
// Owned by a logger, a banner or an interstitial; any thread may call it (the buffer is guarded by its
// lock).

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

namespace ads {

class DVALogbookLogger;

class DVABufferedLogbookLogger {
    struct PrivateTag {};

public:
    // Null while event logging is off (no configuration, or not enabled).
    static std::unique_ptr<DVABufferedLogbookLogger> create();
    DVABufferedLogbookLogger(PrivateTag, std::size_t bufferedCommandSize);

    void bufferEvent(const std::optional<platform::Dictionary>& event);
    void bufferParameters(const platform::Array& records);
    // Empties the buffer into the logger in one batch; nothing when it is empty.
    void reportBufferedEventsToLogger(DVALogbookLogger*);

    std::size_t bufferedCommandSize() const { return m_bufferedCommandSize; }
    std::size_t bufferedCommandCount() const;

private:
    const std::size_t m_bufferedCommandSize;
    mutable platform::Mutex m_mutex;
    std::deque<platform::Value> m_bufferedCommands GUARDED_BY(m_mutex);
};

} // namespace ads
