#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"

#include <atomic>
#include <gtest/gtest.h>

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

    // A turn arrives by notification; another thread then reads what the main thread kept.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    // 0: not answered yet, 1: portrait, 2: landscape.
    std::atomic<int> landscapeElsewhere{0};
    platform::DispatchQueue::global().async(
        [&] { landscapeElsewhere = device->orientationLandscape() ? 2 : 1; });
    ASSERT_TRUE(platform::spinUntil([&] { return landscapeElsewhere.load() != 0; }));
    EXPECT_EQ(landscapeElsewhere.load(), 2);
    EXPECT_EQ(device->parameters().get("u_so")->stringValue(), "l");
}

} // namespace
} // namespace ads
