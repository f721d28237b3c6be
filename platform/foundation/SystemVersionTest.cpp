/*
 * Tests version parsing, formatting and comparison against a pinned version, then clears the pin.
 */
#include "platform/foundation/SystemVersion.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemVersionTest, ParsesAndComparesFieldByField)
{
    EXPECT_EQ(SystemVersion::parse("12"), (OperatingSystemVersion{12, 0, 0}));
    EXPECT_EQ(SystemVersion::parse("9.3.5"), (OperatingSystemVersion{9, 3, 5}));
    for (std::string_view bad : {"", "x", "1.", "1.2.3.4", "-1", "1..2", "1.2a"})
        EXPECT_FALSE(SystemVersion::parse(bad)) << bad;

    // Pinning 9.3.0 shows that the patch is compared too: the version is at least 9.3.0 but not
    // 9.3.1.
    SystemVersion::setCurrent(OperatingSystemVersion{9, 3, 0});
    EXPECT_EQ(SystemVersion::currentString(), "9.3");
    EXPECT_TRUE(SystemVersion::isAtLeast(9, 0, 0));
    EXPECT_TRUE(SystemVersion::isAtLeast(9, 3, 0));
    EXPECT_FALSE(SystemVersion::isAtLeast(9, 3, 1));
    EXPECT_FALSE(SystemVersion::isAtLeast(10, 0, 0));
    // With the pin cleared the configured version applies again, and this test expects it to be at
    // least 15.0.
    SystemVersion::setCurrent(std::nullopt);
    EXPECT_TRUE(SystemVersion::isAtLeast(15, 0, 0));
}

} // namespace
} // namespace platform
