#pragma once

#include "platform/foundation/Mutex.h"

// The advertising identifier: a random UUID made once per installation and kept in the app's data
// folder, with the user's "limit ad tracking" switch. Tracking is limited by default, and while it
// is, the identifier reads as zeros, as the phone OS does: the real one never leaves the device.
// Any thread may use it.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class AdvertisingIdentifier {
public:
    static constexpr const char* zeroIdentifier = "00000000-0000-0000-0000-000000000000";

    // Kept in $XDG_DATA_HOME/tonalPhraseCompanion/AdvertisingIdentifier.
    static AdvertisingIdentifier& shared();
    // An empty path keeps the identifier in memory only.
    explicit AdvertisingIdentifier(std::filesystem::path file);

    bool isAdvertisingTrackingEnabled() const;
    void setAdvertisingTrackingEnabled(bool enabled);
    // Upper-case UUID text; zeros while tracking is limited.
    std::string advertisingIdentifier();

    // A new random (version 4) UUID in upper case.
    static std::string makeUUIDString();

private:
    std::filesystem::path m_file;
    mutable Mutex m_mutex;
    bool m_isTrackingEnabled GUARDED_BY(m_mutex){false};
    std::optional<std::string> m_identifier GUARDED_BY(m_mutex);
};

} // namespace platform
