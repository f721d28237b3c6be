#pragma once

#include <compare>
#include <cstdint>

// A point or span of media time as a rational number of seconds (value / timescale), the way the
// players and their observers speak of time. Besides numeric times there are the invalid time (the
// all-zero value: "not known"), the infinities and the indefinite time (a live stream's duration).
// The epoch counts loops of a timeline; times of different epochs compare by epoch first.
// A plain value; any thread.

namespace platform {

struct MediaTime {
    enum Flag : std::uint32_t {
        Valid = 1u << 0,
        HasBeenRounded = 1u << 1,
        PositiveInfinity = 1u << 2,
        NegativeInfinity = 1u << 3,
        Indefinite = 1u << 4,
    };

    std::int64_t value{0};
    std::int32_t timescale{0};
    std::uint32_t flags{0};
    std::int64_t epoch{0};

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime zero() { return {0, 1, Valid, 0}; }
    static constexpr MediaTime positiveInfinity() { return {0, 0, Valid | PositiveInfinity, 0}; }
    static constexpr MediaTime negativeInfinity() { return {0, 0, Valid | NegativeInfinity, 0}; }
    static constexpr MediaTime indefinite() { return {0, 0, Valid | Indefinite, 0}; }

    // A timescale below 1 gives the invalid time.
    static MediaTime make(std::int64_t value, std::int32_t timescale);
    // Rounded to the nearest step of the timescale; a non-finite number of seconds, or one too large for
    // the timescale, gives the invalid time.
    static MediaTime makeWithSeconds(double seconds, std::int32_t preferredTimescale);

    bool isValid() const { return flags & Valid; }
    bool isPositiveInfinity() const { return isValid() && (flags & PositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (flags & NegativeInfinity); }
    bool isIndefinite() const { return isValid() && (flags & Indefinite); }
    // Valid and neither infinite nor indefinite: a number of seconds.
    bool isNumeric() const
    {
        return isValid() && !(flags & (PositiveInfinity | NegativeInfinity | Indefinite));
    }

    // NaN for the invalid and the indefinite time; ±infinity for the infinities.
    double seconds() const;

    // Numeric times by their exact value (epoch first); -infinity < numbers < +infinity. The invalid and the
    // indefinite time sort after everything and equal only each other.
    std::strong_ordering operator<=>(const MediaTime&) const;
    bool operator==(const MediaTime& other) const { return (*this <=> other) == 0; }

    // Sums and differences of numeric times, exact on a common timescale where one fits (else on the finer
    // one); any other operand, or a result out of range, gives the invalid time.
    MediaTime operator+(const MediaTime&) const;
    MediaTime operator-(const MediaTime&) const;
};

// A span of media time. Valid when both parts are valid and numeric and the duration is not negative.
struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;

    bool isValid() const;
    MediaTime end() const { return start + duration; }
    // Start included, end excluded.
    bool containsTime(const MediaTime& time) const;
    bool operator==(const MediaTimeRange&) const = default;
};

} // namespace platform
