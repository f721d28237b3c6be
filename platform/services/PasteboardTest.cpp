/*
 * Checks that a fresh pasteboard has no string, and that a string set on it is reported and read
 * back unchanged.
 */
#include "platform/services/Pasteboard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PasteboardTest, HoldsTheLastString)
{
    Pasteboard pasteboard;
    EXPECT_FALSE(pasteboard.hasStrings());
    pasteboard.setString("dvadebug://x");
    EXPECT_TRUE(pasteboard.hasStrings());
    EXPECT_EQ(pasteboard.string(), "dvadebug://x");
}

} // namespace
} // namespace platform
