#pragma once

// One named time span on the SDK's monotonic millisecond clock (0 means "not set"). Timings are
// persisted per ad unit, so one may come back from an earlier run whose clock had another origin:
// elapsed time never underflows. Any thread may use a timing; its fields are guarded by a mutex.

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVATiming {
public:
    // Without a category the timing is named "DVATiming (0x…)".
    explicit DVATiming(std::optional<std::string> category = std::nullopt);
    // From {"category", "start", "end"}; missing or non-numeric stamps read as 0.
    static std::shared_ptr<DVATiming>
    initWithDictionaryRepresentation(const platform::Dictionary& dictionary);

    void start();
    // Only a started timing ends.
    void end();

    uint64_t startTimestamp() const;
    uint64_t endTimestamp() const;
    // end - start once ended; while running, the time so far (0 with an explicit end); 0 when the
    // stamps are unusable (never started, or from an earlier run with a later clock origin).
    uint64_t elapsedMilliseconds() const;
    std::string elapsedMillisecondsString() const;
    platform::Dictionary dictionaryRepresentation() const;

    const std::string& category() const { return m_category; }
    bool explicitEnd() const { return m_explicitEnd.load(); }
    void setExplicitEnd(bool explicitEnd) { m_explicitEnd.store(explicitEnd); }

private:
    std::string m_category;
    std::atomic<bool> m_explicitEnd{false};
    mutable platform::Mutex m_mutex;
    uint64_t m_startTimestamp GUARDED_BY(m_mutex){0};
    uint64_t m_endTimestamp GUARDED_BY(m_mutex){0};
};

} // namespace ads
