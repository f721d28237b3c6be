/*
 * Checks the three date layouts and the rejected strings, then each expiry rule against a manual
 * clock, so that now is a fixed value and sums compare exactly.
 */
#include "ads/foundation/DVAHeaderParser.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// A 200 response for a fixed URL; only the given headers matter here.
platform::HTTPURLResponse response(platform::HTTPHeaderFields fields)
{
    return platform::HTTPURLResponse(*platform::URL::parse("http://h/x"), 200, std::move(fields));
}

TEST(DVAHeaderParserTest, ReadsTheThreeHttpDateFormats)
{
    const double expected = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT
    for (std::string_view text :
         {"Sun, 06 Nov 1994 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sunday, 06-Nov-94 08:49:37 GMT"}) {
        auto date = dva_dateFromHttpDateString(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(date->secondsSince1970, expected) << text;
    }
    // Empty text, prose, a non-GMT zone and trailing text must each fail.
    for (std::string_view text :
         {"", "yesterday", "Sun, 06 Nov 1994 08:49:37 PST", "Sun, 06 Nov 1994 08:49:37 GMT junk"})
        EXPECT_FALSE(dva_dateFromHttpDateString(text)) << text;
}

TEST(DVAHeaderParserTest, ExpirationFollowsCacheHeaders)
{
    platform::ScopedManualClock clock;
    const double now = clock.wallTimeSeconds();
    const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
    const double dated = 784111777;

    // max-age=0 is below 1, so nothing may be cached.
    EXPECT_FALSE(dva_expirationDate(response({{"Date", date}, {"Cache-Control", "max-age=0"}})));
    // With a Date header, max-age counts from that date and not from now.
    EXPECT_EQ(dva_expirationDate(response({{"Date", date}, {"Cache-Control", "public, max-age=60"}}))
                  ->secondsSince1970,
              dated + 60);
    // Without Date, the 60 seconds count from the clock's now.
    EXPECT_EQ(dva_expirationDate(response({{"Cache-Control", "max-age=60"}}))->secondsSince1970, now + 60);
    EXPECT_FALSE(dva_expirationDate(response({{"Cache-Control", "no-store, max-age=60"}})));
    EXPECT_FALSE(dva_expirationDate(response({{"Pragma", "no-cache"}, {"Cache-Control", "max-age=60"}})));
    // An unreadable Date refuses caching even with a valid max-age.
    EXPECT_FALSE(dva_expirationDate(response({{"Date", "garbage"}, {"Cache-Control", "max-age=60"}})));
    // max-age=x is unreadable, so Expires decides: one hour after Date is 3600 seconds, added to
    // now.
    EXPECT_EQ(dva_expirationDate(response({{"Date", date},
                                           {"Cache-Control", "max-age=x"},
                                           {"Expires", "Sun, 06 Nov 1994 09:49:37 GMT"}}))
                  ->secondsSince1970,
              now + 3600);
    // Expires equal to Date gives an interval of 0, which is not cacheable.
    EXPECT_FALSE(dva_expirationDate(response({{"Date", date}, {"Expires", date}})));
    EXPECT_FALSE(dva_expirationDate(response({})));
}

} // namespace
} // namespace ads
