#include "platform/ui/TextWarmUp.h"

#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

// Texts come from outside: bytes that are not UTF-8, a character cut short at the end, nothing at all.
TEST(TextWarmUpTest, GoesThroughAnyBytesToItsEnd)
{
    Font font = Font::systemFont(17);
    TextWarmUp warmUp({
        {"\xff\xfe plain \xc3", font},
        {"", font},
        {"中文 and more than one piece: ǎǐǒǔ", font, TextWarmUp::Use::Measured},
        {"\xe4\xb8", Font::boldSystemFont(22)},
    });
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
