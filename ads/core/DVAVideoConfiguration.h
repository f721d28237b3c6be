#pragma once

// The buffering settings of one ad video, as the page gives them in its video and precache messages
// over the SDK-wide base in the setting "dvas:video_configuration" (the page's entries win). For now it
// keeps what the message handlers need: the precache byte cap, read once, and the four buffer times,
// which later messages may update (a time the update does not name keeps its value). Times arrive in
// milliseconds and are kept in seconds.
//
// Shared-owned; any thread may call it (the buffer times are guarded by its lock).

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>

namespace ads {

class DVAVideoConfiguration {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAVideoConfiguration> initWithDictionary(const platform::Dictionary&);
    explicit DVAVideoConfiguration(PrivateTag) {}

    // "maxBufferBytes"; -1, no cap, when not given.
    std::int64_t precacheMaxBufferBytes() const { return m_precacheMaxBufferBytes; }

    // Seconds; 0 when never given.
    struct BufferTimes {
        double minBuffer{0};
        double maxBuffer{0};
        double bufferForPlayback{0};
        double bufferForPlaybackAfterRebuffer{0};
    };
    void updateDynamicConfigurationWithDictionary(const platform::Dictionary&);
    BufferTimes bufferTimes() const;

private:
    void loadDynamicSettings(const platform::Dictionary& merged);

    std::int64_t m_precacheMaxBufferBytes{-1};
    mutable platform::Mutex m_mutex;
    BufferTimes m_bufferTimes GUARDED_BY(m_mutex);
};

} // namespace ads
