#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"

#include <atomic>
#include <gtest/gtest.h>
#include <utility>

namespace ads {
namespace {

class DVADeviceOrientationTest : public testing::Test {
protected:
    ~DVADeviceOrientationTest() override
    {
        platform::Application::shared().resetForTesting();
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        platform::drainMainLoop();
    }

    DVAScopedSettings m_settings;
};

TEST_F(DVADeviceOrientationTest, FollowsTheStatusBarIntoTheRequestParameters)
{
    auto device = DVADevice::create();
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    auto parameters = device->parameters();
    EXPECT_EQ(parameters.get("u_so")->stringValue(), "p");
    // No window and no delegate: the platform's own phone orientations, upside down excepted.
    ASSERT_TRUE(parameters.get("u_mwsso"));
    EXPECT_EQ(parameters.get("u_mwsso")->stringValue(), "any");

    // A turn arrives by notification; another thread then reads what the main thread kept, also
    // after a turn back to an orientation kept before.
    for (auto [orientation, landscape] : {std::pair{platform::InterfaceOrientation::LandscapeLeft, true},
                                          std::pair{platform::InterfaceOrientation::Portrait, false}}) {
        platform::Application::shared().setStatusBarOrientation(orientation);
        // 0: not answered yet, 1: portrait, 2: landscape.
        std::atomic<int> landscapeElsewhere{0};
        platform::DispatchQueue::global().async(
            [&] { landscapeElsewhere = device->orientationLandscape() ? 2 : 1; });
        ASSERT_TRUE(platform::spinUntil([&] { return landscapeElsewhere.load() != 0; }));
        EXPECT_EQ(landscapeElsewhere.load(), landscape ? 2 : 1);
        EXPECT_EQ(device->parameters().get("u_so")->stringValue(), landscape ? "l" : "p");
    }
}

} // namespace
} // namespace ads
