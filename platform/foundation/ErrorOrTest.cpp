/*
 * Exercises ErrorOr, TRY and MUST with small halving helpers, in which an odd number fails with
 * code 1, and checks how Error keeps its description and compares.
 */
#include "platform/foundation/ErrorOr.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

ErrorOr<int> half(int number)
{
    if (number % 2)
        return Error("test", 1, "odd number");
    return number / 2;
}

ErrorOr<int> quarter(int number)
{
    // For quarter(8), 8 halves to 4 and then 2; for quarter(6), 6 halves to 3 and the second half
    // fails, so TRY returns that error.
    int halved = TRY(half(number));
    return TRY(half(halved));
}

ErrorOr<void> check(int number)
{
    // The value is dropped, and only an error is passed on; check(2) fails because 2 halves to 1.
    TRY(quarter(number));
    return {};
}

TEST(ErrorOrTest, TryPropagatesTheFirstError)
{
    EXPECT_EQ(quarter(8).value(), 2);
    ErrorOr<int> failed = quarter(6);
    ASSERT_TRUE(failed.isError());
    EXPECT_EQ(failed.error().localizedDescription(), "odd number");
    EXPECT_FALSE(check(4).isError());
    EXPECT_EQ(check(2).error().code(), 1);
}

TEST(ErrorOrTest, HoldsMoveOnlyValues)
{
    // A move-only value goes in through the value constructor; the double dereference reaches the
    // int inside.
    ErrorOr<std::unique_ptr<int>> holder = std::make_unique<int>(5);
    ASSERT_FALSE(holder.isError());
    EXPECT_EQ(**holder, 5);
    std::unique_ptr<int> released = holder.releaseValue();
    EXPECT_EQ(*released, 5);
}

TEST(ErrorOrTest, MustYieldsTheValue)
{
    EXPECT_EQ(MUST(quarter(8)), 2);
    std::unique_ptr<int> moved = MUST(ErrorOr<std::unique_ptr<int>>(std::make_unique<int>(7)));
    EXPECT_EQ(*moved, 7);
    MUST(check(4));
}

TEST(ErrorOrDeathTest, MustAbortsNamingTheExpressionWhereAndTheError)
{
    // The pattern follows reportMustFailed's output: file and line, the expression as written,
    // then debugDescription.
    EXPECT_DEATH(MUST(quarter(6)),
                 "ErrorOrTest\\.cpp:[0-9]+: MUST\\(quarter\\(6\\)\\) failed: test 1: odd number");
    EXPECT_DEATH(MUST(check(2)), "MUST\\(check\\(2\\)\\) failed: test 1: odd number");
}

TEST(ErrorTest, DescriptionLivesInUserInfoToo)
{
    Error error("domain", 11, "Invalid JSON object.", Dictionary{{"extra", 1}});
    EXPECT_EQ(error.userInfo().valueForKey(Error::localizedDescriptionKey), Value("Invalid JSON object."));
    EXPECT_EQ(error.userInfo().valueForKey("extra"), Value(1));
    // Equality compares domain, code, description and user info, so changing only the code makes
    // two errors unequal.
    EXPECT_EQ(error, Error("domain", 11, "Invalid JSON object.", Dictionary{{"extra", 1}}));
    EXPECT_NE(error, Error("domain", 12, "Invalid JSON object.", Dictionary{{"extra", 1}}));

    Error fromUserInfo("domain", 1, "", Dictionary{{Error::localizedDescriptionKey, "given"}});
    EXPECT_EQ(fromUserInfo.localizedDescription(), "given");
}

} // namespace
} // namespace platform
