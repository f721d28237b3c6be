#pragma once

// A location for ad requests: a precise position with accuracy and time, or a publisher's free-text
// description. Has an exact request-dictionary form (integer-scaled) and a coarse form snapped to a
// grid of about 3 km. Immutable value; any thread.
//
// Equality and hash both work on the request form (1e-7 degrees, millimetres), so equal locations
// always hash alike; the timestamp is not compared.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace ads {

class DVALocation {
public:
    // Stamped with the current wall-clock time.
    static DVALocation initWithLatitudeLongitudeAccuracy(double latitude, double longitude, double accuracy);
    static DVALocation initWithLocationDescription(std::optional<std::string> description);
    // Missing keys read as 0.
    static DVALocation initWithDictionary(const platform::Dictionary& dictionary);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double accuracy() const { return m_accuracy; }
    double timestamp() const { return m_timestamp; }

    // Within range, and not at (or within 0.1 degree of) the origin.
    bool isPreciseLocation() const;
    std::string locationDescription() const;
    // {"time" µs, "lat" 1e-7°, "long" 1e-7°, "radius" mm} for a precise location; nothing otherwise.
    std::optional<platform::Dictionary> dictionaryRepresentation() const;
    std::optional<DVALocation> coarseLocation() const;
    std::string description() const;

    bool operator==(const DVALocation& other) const;
    std::size_t hash() const;

private:
    DVALocation() = default;

    double m_timestamp{0};
    std::optional<std::string> m_locationDescription;
    double m_latitude{0};
    double m_longitude{0};
    double m_accuracy{0};
};

} // namespace ads
