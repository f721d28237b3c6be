// The device the app runs on: its idiom (phone or pad), model, system name and version, and its
// physical orientation. One process-wide instance; tests and the command line (`--device pad`,
// `--system-version 9.3`) set its values. Main thread only.
#pragma once

#include "platform/foundation/OperatingSystemVersion.h"

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class UserInterfaceIdiom {
    Unspecified = -1,
    Phone = 0,
    Pad = 1,
};

// Numbered as the phone OS numbers them; 3 and 4 are the landscape sides.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

bool isLandscape(InterfaceOrientation);

// Compares two version strings the way the platform's numeric string search does: runs of digits
// compare as numbers ("10.0" > "9.3"), other characters one by one, and a string that is a prefix of
// the other sorts first ("8" < "8.0").
std::strong_ordering compareNumerically(std::string_view left, std::string_view right);

class Device {
public:
    static Device& current();

    UserInterfaceIdiom userInterfaceIdiom() const { return m_idiom; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { m_idiom = idiom; }

    const std::string& systemName() const { return m_systemName; }
    // The process-wide system version (SystemVersion), as text: "9.3", "10.0.1".
    std::string systemVersion() const;
    // Sets the process-wide version from text: the first three dot-separated parts as numbers; a
    // missing part is 0, a part that is no number reads as its leading digits or 0.
    void setSystemVersion(std::string_view version);
    OperatingSystemVersion operatingSystemVersion() const;
    bool isOperatingSystemAtLeastVersion(OperatingSystemVersion) const;

    // "phone" or "pad": the hardware, which follows the idiom unless set apart from it (a phone-only
    // app running on a pad keeps the phone idiom).
    std::string model() const;
    void setModel(std::optional<std::string> model) { m_model = std::move(model); }
    const std::string& name() const { return m_name; }

    InterfaceOrientation orientation() const { return m_orientation; }
    void setOrientation(InterfaceOrientation orientation) { m_orientation = orientation; }

    // Back to the defaults: a phone on a system newer than every version the app branches on.
    void resetForTesting();

private:
    Device();

    UserInterfaceIdiom m_idiom{UserInterfaceIdiom::Phone};
    std::optional<std::string> m_model;
    std::string m_systemName;
    std::string m_name;
    InterfaceOrientation m_orientation{InterfaceOrientation::Portrait};
};

} // namespace platform
