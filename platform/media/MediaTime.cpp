#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace platform {

namespace {

// Products of a value and a timescale need 128 bits; g++ takes the compiler's own type in pedantic
// builds only when it is marked as an extension.
__extension__ typedef __int128 Int128;

// Where a time sorts among the kinds: -infinity, numbers, +infinity, then the times that are no number.
int kindRank(const MediaTime& time)
{
    if (time.isNegativeInfinity())
        return 0;
    if (time.isNumeric())
        return 1;
    if (time.isPositiveInfinity())
        return 2;
    return 3;
}

// A timescale both times fit on exactly when there is one in range; else the finer of the two.
std::int32_t commonTimescale(std::int32_t a, std::int32_t b)
{
    std::int64_t multiple = std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
    if (multiple <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(multiple);
    return a > b ? a : b;
}

// The value of `time` on `timescale`, exact when the timescale is a multiple of the time's, else rounded.
std::optional<std::int64_t> valueOnTimescale(const MediaTime& time, std::int32_t timescale)
{
    if (time.timescale == timescale)
        return time.value;
    Int128 scaled = static_cast<Int128>(time.value) * timescale;
    Int128 rounded = (scaled + (scaled >= 0 ? time.timescale / 2 : -(time.timescale / 2))) / time.timescale;
    if (rounded > std::numeric_limits<std::int64_t>::max() ||
        rounded < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

MediaTime combine(const MediaTime& a, const MediaTime& b, int sign)
{
    if (!a.isNumeric() || !b.isNumeric())
        return MediaTime::invalid();
    std::int32_t timescale = commonTimescale(a.timescale, b.timescale);
    auto left = valueOnTimescale(a, timescale);
    auto right = valueOnTimescale(b, timescale);
    if (!left || !right)
        return MediaTime::invalid();
    std::int64_t value = 0;
    bool overflow = sign > 0 ? __builtin_add_overflow(*left, *right, &value)
                             : __builtin_sub_overflow(*left, *right, &value);
    if (overflow)
        return MediaTime::invalid();
    MediaTime result = MediaTime::make(value, timescale);
    result.epoch = a.epoch;
    return result;
}

} // namespace

MediaTime MediaTime::make(std::int64_t value, std::int32_t timescale)
{
    if (timescale < 1)
        return invalid();
    return {value, timescale, Valid, 0};
}

MediaTime MediaTime::makeWithSeconds(double seconds, std::int32_t preferredTimescale)
{
    if (!std::isfinite(seconds) || preferredTimescale < 1)
        return invalid();
    double value = std::round(seconds * preferredTimescale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::abs(value) >= 9223372036854775808.0)
        return invalid();
    return make(static_cast<std::int64_t>(value), preferredTimescale);
}

double MediaTime::seconds() const
{
    if (isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    if (!isNumeric())
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(value) / timescale;
}

std::strong_ordering MediaTime::operator<=>(const MediaTime& other) const
{
    int rank = kindRank(*this);
    int otherRank = kindRank(other);
    if (rank != otherRank || rank != 1)
        return rank <=> otherRank;
    if (epoch != other.epoch)
        return epoch <=> other.epoch;
    Int128 left = static_cast<Int128>(value) * other.timescale;
    Int128 right = static_cast<Int128>(other.value) * timescale;
    return left <=> right;
}

MediaTime MediaTime::operator+(const MediaTime& other) const
{
    return combine(*this, other, 1);
}

MediaTime MediaTime::operator-(const MediaTime& other) const
{
    return combine(*this, other, -1);
}

bool MediaTimeRange::isValid() const
{
    return start.isNumeric() && duration.isNumeric() && duration >= MediaTime::zero();
}

bool MediaTimeRange::containsTime(const MediaTime& time) const
{
    return isValid() && time.isNumeric() && start <= time && time < end();
}

} // namespace platform
