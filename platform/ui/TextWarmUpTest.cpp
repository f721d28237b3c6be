#include "platform/ui/TextWarmUp.h"

#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

// Texts come from outside: bytes that are not UTF-8, a character cut short at the end, nothing at all;
// laid out at once or in idle slices.
TEST(TextWarmUpTest, GoesThroughAnyBytesToItsEnd)
{
    Font font = Font::systemFont(17);
    std::vector<TextWarmUp::Sample> samples{
        {"\xff\xfe plain \xc3", font},
        {"", font},
        {"中文 and more than one piece: ǎǐǒǔ", font, TextWarmUp::Use::Measured},
        {"\xe4\xb8", Font::boldSystemFont(22)},
    };
    TextWarmUp::warmNow(samples);
    TextWarmUp warmUp(samples);
    EXPECT_FALSE(warmUp.isFinished());
    EXPECT_TRUE(spinUntil([&] { return warmUp.isFinished(); }));
}

TEST(TextWarmUpTest, OneDestroyedBeforeItsEndRunsNoMore)
{
    // Far more than one slice lays out.
    std::string many(40'000, 'x');
    {
        TextWarmUp warmUp({{many, Font::systemFont(17)}});
        RunLoop::main().runOnce(false);
        EXPECT_FALSE(warmUp.isFinished());
    }
    drainMainLoop();
}
