#include "platform/ui/ScreenRenderer.h"

#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Without a window (tests, headless runs) there is no frame to wait for: the work runs on the
// main loop's next turn, once each, in the order it was asked for.
TEST(ScreenRendererTest, WithoutAWindowWorkAfterTheNextFrameRunsOnTheLoopsNextTurn)
{
    std::string journal;
    ScreenRenderer::performAfterNextFrame([&] {
        journal += "first ";
        ScreenRenderer::performAfterNextFrame([&] { journal += "asked-while-running "; });
    });
    ScreenRenderer::performAfterNextFrame([&] { journal += "second "; });
    ScreenRenderer::performAfterNextFrame({});
    EXPECT_EQ(journal, "") << "never inside the call";
    drainMainLoop();
    EXPECT_EQ(journal, "first second asked-while-running ");
    drainMainLoop();
    EXPECT_EQ(journal, "first second asked-while-running ") << "each runs once";
}

}
}
