/*
 * Checks how MediaTime converts to seconds, how it orders times across timescales, kinds and
 * epochs, and how it adds and subtracts, including inputs that must come out as the invalid time
 * rather than as a wrapped or truncated number.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

TEST(MediaTimeTest, SecondsRoundTripAndOddValues)
{
    struct Case {
        const char* name;
        MediaTime time;
        double seconds;
    };
    const Case cases[] = {
        {"quarter", MediaTime::make(1, 4), 0.25},
        {"nanoseconds", MediaTime::makeWithSeconds(2.5, 1000000000), 2.5},
        {"rounded to the timescale", MediaTime::makeWithSeconds(1.0 / 3, 1000), 0.333},
        {"negative", MediaTime::makeWithSeconds(-1.5, 2), -1.5},
        {"+infinity", MediaTime::positiveInfinity(), INFINITY},
        {"-infinity", MediaTime::negativeInfinity(), -INFINITY},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.time.seconds(), row.seconds);
    }
    EXPECT_TRUE(std::isnan(MediaTime::invalid().seconds()));
    EXPECT_TRUE(std::isnan(MediaTime::indefinite().seconds()));
    // What cannot be a time comes out invalid rather than wrapped or truncated.
    EXPECT_FALSE(MediaTime::makeWithSeconds(NAN, 600).isValid());
    EXPECT_FALSE(MediaTime::makeWithSeconds(INFINITY, 600).isValid());
    // 1e12 seconds at timescale 1000000000 is 1e21 steps, beyond the 2^63 bound that
    // makeWithSeconds checks.
    EXPECT_FALSE(MediaTime::makeWithSeconds(1e12, 1000000000).isValid());
    EXPECT_FALSE(MediaTime::make(5, 0).isValid());
}

TEST(MediaTimeTest, ComparesExactlyAcrossTimescalesAndKinds)
{
    EXPECT_EQ(MediaTime::make(1, 4), MediaTime::make(250, 1000));
    // Times compare by cross-multiplying: 1 × 1000000 = 1000000 against 333334 × 3 = 1000002, so
    // the order is exact even where the decimals are close.
    EXPECT_LT(MediaTime::make(1, 3), MediaTime::make(333334, 1000000));
    EXPECT_GT(MediaTime::make(1, 3), MediaTime::make(333333, 1000000));
    EXPECT_LT(MediaTime::negativeInfinity(), MediaTime::make(-1000000, 1));
    EXPECT_LT(MediaTime::make(1000000, 1), MediaTime::positiveInfinity());
    // The invalid time sorts after every number, so it differs from zero even though both hold the
    // value 0.
    EXPECT_NE(MediaTime::invalid(), MediaTime::zero());
    EXPECT_EQ(MediaTime::invalid(), MediaTime::invalid());
    MediaTime laterEpoch = MediaTime::make(0, 1);
    laterEpoch.epoch = 1;
    // A later epoch sorts after any time of an earlier epoch, whatever their values.
    EXPECT_GT(laterEpoch, MediaTime::make(100, 1));
}

TEST(MediaTimeTest, ArithmeticAndRanges)
{
    // The common timescale is lcm(4, 3) = 12, so the sum is 3/12 + 4/12 = 7/12.
    EXPECT_EQ(MediaTime::make(1, 4) + MediaTime::make(1, 3), MediaTime::make(7, 12));
    EXPECT_EQ((MediaTime::make(3, 1) - MediaTime::make(1, 2)).seconds(), 2.5);
    EXPECT_FALSE((MediaTime::make(1, 1) + MediaTime::positiveInfinity()).isValid());
    // INT64_MAX + 1 on timescale 1 overflows the 64-bit sum, so the result is the invalid time.
    EXPECT_FALSE((MediaTime::make(INT64_MAX, 1) + MediaTime::make(1, 1)).isValid());

    MediaTimeRange range{MediaTime::make(2, 1), MediaTime::make(3, 1)};
    EXPECT_TRUE(range.isValid());
    EXPECT_EQ(range.end(), MediaTime::make(5, 1));
    EXPECT_TRUE(range.containsTime(MediaTime::make(2, 1)));
    // The end is excluded: 2 + 3 = 5 is not inside a range that starts at 2 and lasts 3.
    EXPECT_FALSE(range.containsTime(MediaTime::make(5, 1)));
    EXPECT_FALSE((MediaTimeRange{MediaTime::make(2, 1), MediaTime::make(-1, 1)}).isValid());
    EXPECT_FALSE((MediaTimeRange{MediaTime::invalid(), MediaTime::make(1, 1)}).isValid());
}
