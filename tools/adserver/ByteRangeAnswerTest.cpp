/*
 * Table-driven check of answerRange on one ten-byte body and one empty body. Each row gives the
 * field, the body, and the expected status, slice and Content-Range. The loop answers each row and
 * compares all three. Rows cover plain, open-ended, suffix and clamped ranges, then ranges that
 * start at or past the end, then fields that fall back to the whole body, down to numbers too
 * large for size_t.
 */
#include "tools/adserver/ByteRangeAnswer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace adserver {
namespace {

TEST(ByteRangeAnswerTest, AnswersOneRangeWithItsSliceAnEmptyOneWith416AndAnythingElseWithTheWhole)
{
    struct Case {
        std::optional<std::string_view> field;
        std::string_view body;
        int status;
        std::string_view answered;
        std::optional<std::string> contentRange;
    };
    // Each byte is its own offset digit, so an expected slice can be read straight off the range.
    constexpr std::string_view ten = "0123456789";
    for (const auto& [field, body, status, answered, contentRange] : std::initializer_list<Case>{
             {std::nullopt, ten, 200, ten, std::nullopt},
             {"bytes=0-3", ten, 206, "0123", "bytes 0-3/10"},
             {"bytes=9-9", ten, 206, "9", "bytes 9-9/10"},
             {"bytes=7-", ten, 206, "789", "bytes 7-9/10"},
             {"bytes=-2", ten, 206, "89", "bytes 8-9/10"},
             // Longer than the body: all of it, still as a range.
             {"bytes=-50", ten, 206, ten, "bytes 0-9/10"},
             {"bytes=8-100", ten, 206, "89", "bytes 8-9/10"},
             {"bytes=10-", ten, 416, "", "bytes */10"},
             {"bytes=10-20", ten, 416, "", "bytes */10"},
             {"bytes=-0", ten, 416, "", "bytes */10"},
             {"bytes=0-", "", 416, "", "bytes */0"},
             {"bytes=-5", "", 416, "", "bytes */0"},
             // Not one range this server answers: the whole body.
             {"bytes=0-1,4-5", ten, 200, ten, std::nullopt},
             {"items=0-3", ten, 200, ten, std::nullopt},
             {"bytes=5-2", ten, 200, ten, std::nullopt},
             {"bytes=", ten, 200, ten, std::nullopt},
             {"bytes=-", ten, 200, ten, std::nullopt},
             {"bytes=3", ten, 200, ten, std::nullopt},
             {"bytes= 1-2", ten, 200, ten, std::nullopt},
             {"bytes=+1-2", ten, 200, ten, std::nullopt},
             {"bytes=1-2x", ten, 200, ten, std::nullopt},
             {"bytes=0x1-2", ten, 200, ten, std::nullopt},
             {"bytes=99999999999999999999-", ten, 200, ten, std::nullopt},
             {"bytes=0-99999999999999999999", ten, 200, ten, std::nullopt},
         }) {
        // Labels a failure with the field's text, or "no field" when there is none.
        SCOPED_TRACE(field ? std::string(*field) : "no field");
        auto answer = answerRange(field, body);
        EXPECT_EQ(answer.status, status);
        // Compares the characters the view shows, not where they sit in memory.
        EXPECT_EQ(answer.body, answered);
        EXPECT_EQ(answer.contentRange, contentRange);
    }
}

} // namespace
} // namespace adserver
