/*
 * Holds a location for ad requests and converts it three ways: to the integer-scaled request
 * dictionary and back, to text, and to a coarse form on a grid about 3 km wide. Equality and
 * hashing both go through the same scaled integers, so any two equal locations hash alike.
 */
#include "ads/foundation/DVALocation.h"

#include "platform/runloop/Clock.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace ads {

namespace {

constexpr double kilometresPerDegree = 110.567;
constexpr double gridKilometres = 3.0;
// Degrees of latitude per grid cell: 3 / 110.567 ≈ 0.0271327°.
constexpr double latitudeStep = gridKilometres / kilometresPerDegree;
constexpr double coarseEnoughAccuracy = 2000;
constexpr double polarAccuracy = 2132.0567;
constexpr double gridAccuracy = 2121;
constexpr double antimeridianAccuracy = 4743;

// Truncation, not rounding: 51.12345678 × 1e7 gives 511234567, so the dictionary round trip
// returns 51.1234567.
int64_t scaledTowardZero(double value, double scale)
{
    return static_cast<int64_t>(std::trunc(value * scale));
}

} // namespace

DVALocation DVALocation::initWithLatitudeLongitudeAccuracy(double latitude, double longitude, double accuracy)
{
    DVALocation location;
    location.m_latitude = latitude;
    location.m_longitude = longitude;
    location.m_accuracy = accuracy;
    location.m_timestamp = platform::Clock::current().wallTimeSeconds();
    return location;
}

DVALocation DVALocation::initWithLocationDescription(std::optional<std::string> description)
{
    DVALocation location;
    location.m_locationDescription = description.value_or("");
    location.m_timestamp = platform::Clock::current().wallTimeSeconds();
    return location;
}

DVALocation DVALocation::initWithDictionary(const platform::Dictionary& dictionary)
{
    DVALocation location;
    // Reverses the scaling used by dictionaryRepresentation. The description stays unset, so the
    // location is judged by its numbers alone.
    location.m_latitude = dictionary.valueForKey("lat").doubleValue() / 10'000'000;
    location.m_longitude = dictionary.valueForKey("long").doubleValue() / 10'000'000;
    location.m_accuracy = dictionary.valueForKey("radius").doubleValue() / 1000;
    location.m_timestamp = dictionary.valueForKey("time").doubleValue() / 1'000'000;
    return location;
}

bool DVALocation::isPreciseLocation() const
{
    double latitude = std::fabs(m_latitude);
    double longitude = std::fabs(m_longitude);
    // Written as a negated "within range" test so that NaN, which fails every comparison, also
    // counts as imprecise.
    if (!(latitude <= 90 && longitude <= 180))
        return false;
    // Both coordinates must be near zero: (0.05, 0.05) is imprecise, but (0.05, 0.2) is precise.
    return !(latitude <= 0.1 && longitude <= 0.1);
}

std::string DVALocation::locationDescription() const
{
    // A location made from a description always has one, even "" when none was given, so it never
    // prints coordinates.
    if (m_locationDescription)
        return *m_locationDescription;
    if (!isPreciseLocation())
        return "";
    char text[128];
    // "%f" prints six decimals, e.g. "51.500000,-0.120000".
    std::snprintf(text, sizeof text, "%f,%f", m_latitude, m_longitude);
    return text;
}

std::optional<platform::Dictionary> DVALocation::dictionaryRepresentation() const
{
    if (!isPreciseLocation())
        return std::nullopt;
    return platform::Dictionary{
        {"time", m_timestamp * 1'000'000},
        {"lat", scaledTowardZero(m_latitude, 10'000'000)},
        {"long", scaledTowardZero(m_longitude, 10'000'000)},
        {"radius", m_accuracy * 1000},
    };
}

std::optional<DVALocation> DVALocation::coarseLocation() const
{
    if (!isPreciseLocation())
        return std::nullopt;
    // A location already this inaccurate is returned unchanged.
    if (m_accuracy >= coarseEnoughAccuracy)
        return *this;
    // Snaps to the nearest multiple of the step: 51.5 / 0.0271327 ≈ 1898.06, which rounds to 1898
    // and gives about 51.4984.
    double latitude = std::round(m_latitude / latitudeStep) * latitudeStep;
    if (latitude > 89.9)
        return initWithLatitudeLongitudeAccuracy(90, 0, polarAccuracy);
    if (latitude < -89.9)
        return initWithLatitudeLongitudeAccuracy(-90, 0, polarAccuracy);
    // A degree of longitude narrows with cos(latitude), so cells keep about 3 km of width. At the
    // equator the step equals latitudeStep, and 180 / step ≈ 6633.9 rounds to a maximumCell of
    // 6634.
    double longitudeStep =
        gridKilometres / (std::cos(latitude * std::numbers::pi / 180) * kilometresPerDegree);
    double cell = std::round(m_longitude / longitudeStep);
    double maximumCell = std::round(180 / longitudeStep);
    double minimumCell = std::round(-180 / longitudeStep);
    // The cell on the antimeridian is folded inward, so no coarse position lies beyond ±180°.
    if (cell == minimumCell)
        cell = minimumCell + 1;
    // At the equator, longitude 179.99 falls in cell 6634 and is moved to 6633, about 179.971°.
    // Both edge cells get the wider accuracy.
    if (cell == maximumCell)
        cell = maximumCell - 1;
    bool isNextToAntimeridian = cell == maximumCell - 1 || cell == minimumCell + 1;
    return initWithLatitudeLongitudeAccuracy(latitude, cell * longitudeStep,
                                             isNextToAntimeridian ? antimeridianAccuracy : gridAccuracy);
}

std::string DVALocation::description() const
{
    return "<DVALocation: " + locationDescription() + ">";
}

bool DVALocation::operator==(const DVALocation& other) const
{
    // A precise location never equals an imprecise one. Two imprecise locations are compared by
    // their text.
    if (isPreciseLocation() != other.isPreciseLocation())
        return false;
    if (!isPreciseLocation())
        return locationDescription() == other.locationDescription();
    return scaledTowardZero(m_latitude, 10'000'000) == scaledTowardZero(other.m_latitude, 10'000'000) &&
           scaledTowardZero(m_longitude, 10'000'000) == scaledTowardZero(other.m_longitude, 10'000'000) &&
           scaledTowardZero(m_accuracy, 1000) == scaledTowardZero(other.m_accuracy, 1000);
}

std::size_t DVALocation::hash() const
{
    if (!isPreciseLocation())
        return std::hash<std::string>()(locationDescription());
    std::size_t hash = std::hash<int64_t>()(scaledTowardZero(m_latitude, 10'000'000));
    // Combines the three scaled values with the multiplier 31, so swapping latitude and longitude
    // usually changes the hash.
    hash = hash * 31 + std::hash<int64_t>()(scaledTowardZero(m_longitude, 10'000'000));
    return hash * 31 + std::hash<int64_t>()(scaledTowardZero(m_accuracy, 1000));
}

} // namespace ads
