/*
 * Tests DVADevice's own readings: version comparison against an overridable system version, and
 * the advertising and pseudonymous identifiers while tracking is limited. It also covers audio
 * route codes, output volume and architecture, the volume read through a system volume view when a
 * setting asks for it, and the silence hint. Shared platform singletons that a test changes are
 * set back at its end.
 */
#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/AdvertisingIdentifier.h"
#include "platform/services/AudioSession.h"
#include "platform/ui/VolumeView.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// setCurrent overrides the version the device reads, and nullopt at the end returns to the real
// one. Fields compare as numbers, so 10.0.0 counts as at least 8.0.0, which a text comparison of
// "10" with "8" would not give. 7.1.2 fails the check, but OSIsSupported still holds.
TEST(DVADeviceTest, ComparesVersionsFieldByField)
{
    auto device = DVADevice::create();
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{8, 0, 0});
    EXPECT_TRUE(device->isOSAtLeastMajorMinorPatch(8, 0, 0));
    EXPECT_EQ(device->systemVersion(), "8.0.0");
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{7, 1, 2});
    EXPECT_FALSE(device->isOSAtLeastMajorMinorPatch(8, 0, 0));
    EXPECT_TRUE(device->OSIsSupported());
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{10, 0, 0});
    EXPECT_TRUE(device->isOSAtLeastMajorMinorPatch(8, 0, 0));
    platform::SystemVersion::setCurrent(std::nullopt);
}

TEST(DVADeviceTest, NoAdvertisingIdentifierLeavesWhileTrackingIsLimited)
{
    auto device = DVADevice::create();
    ASSERT_TRUE(device->limitAdTracking());
    EXPECT_EQ(device->limitAdTrackingString(), "1");
    EXPECT_EQ(device->deviceIdentifier(), "");
    EXPECT_EQ(device->rawDeviceIdentifier(), platform::AdvertisingIdentifier::zeroIdentifier);

    // The pseudonymous identifier is 36 characters long with a fixed last 12. It stays the same
    // across calls and is replaced after clearPseudonymousIdentifier.
    std::string pseudonym = device->pseudonymousIdentifier();
    EXPECT_EQ(pseudonym.size(), 36u);
    EXPECT_EQ(pseudonym.substr(24), "10CA1AD1ABE1");
    EXPECT_EQ(device->pseudonymousIdentifier(), pseudonym);
    device->clearPseudonymousIdentifier();
    EXPECT_NE(device->pseudonymousIdentifier(), pseudonym);
}

TEST(DVADeviceTest, AudioRoutesAreGenericCodesAndArchitectureIsReal)
{
    auto& session = platform::AudioSession::sharedInstance();
    // The headphones port maps to "dud_h". A port type the device code does not know, such as a
    // user-named device, maps to "dud_invalid", so its name is not sent.
    session.setCurrentRouteOutputPortTypes({platform::AudioSessionPortHeadphones, "Jane's Earbuds"});
    session.setOutputVolume(0.25f);
    auto device = DVADevice::create();
    device->updateAudio();
    EXPECT_EQ(device->audioRoutePortNames(), (std::vector<std::string>{"dud_h", "dud_invalid"}));
    auto parameters = device->parameters();
    // The volume is sent as text: 0.25f gives "0.25".
    EXPECT_EQ(parameters.valueForKey("ios_output_volume"), platform::Value("0.25"));
    EXPECT_EQ(parameters.valueForKey("binary_arch"), platform::Value(DVADevice::binaryArchitecture()));
#if defined(__x86_64__)
    EXPECT_EQ(DVADevice::binaryArchitecture(), "x86_64");
#endif
    session.setCurrentRouteOutputPortTypes({platform::AudioSessionPortBuiltInSpeaker});
    session.setOutputVolume(1.0f);
}

TEST(DVADeviceTest, WithTheVolumeViewSettingTheVolumeIsReadFromTheSystemVolumeView)
{
    DVAScopedSettings userDefaults;
    auto& session = platform::AudioSession::sharedInstance();
    session.setOutputVolume(0.4f);
    auto device = DVADevice::create();
    // Counts the VolumeView subviews of the placeholder view, to see whether the device has added
    // or removed its view.
    auto volumeViews = [] {
        int count = 0;
        for (auto* view : DVAApplication::placeholderView().subviews())
            count += dynamic_cast<platform::VolumeView*>(view) ? 1 : 0;
        return count;
    };

    DVASetSettingsObject("volume_view", true);
    device->updateAudio();
    EXPECT_EQ(volumeViews(), 1);
    EXPECT_FLOAT_EQ(device->audioVolume(), 0.4f);
    // The view follows the volume as it changes, and is made once.
    session.setOutputVolume(0.7f);
    // Draining the main loop lets the view take up the new volume before updateAudio reads it.
    platform::drainMainLoop();
    device->updateAudio();
    EXPECT_EQ(volumeViews(), 1);
    EXPECT_FLOAT_EQ(device->audioVolume(), 0.7f);

    // With the setting off, the view is removed and the volume comes from the audio session again.
    DVASetSettingsObject("volume_view", false);
    session.setOutputVolume(0.5f);
    device->updateAudio();
    EXPECT_EQ(volumeViews(), 0) << "the view is let go";
    EXPECT_FLOAT_EQ(device->audioVolume(), 0.5f);

    session.setOutputVolume(1.0f);
    DVAApplication::resetPlaceholderViewForTesting();
}

// should_silence_audio is absent until updateAudio runs, and stays absent at 7.1.0. On the real
// system version it is 1 while other audio plays and 0 once it stops.
TEST(DVADeviceTest, SilenceHintIsSentOnlyOnceMeasuredOnSystemsThatHaveIt)
{
    auto& session = platform::AudioSession::sharedInstance();
    session.setOtherAudioPlaying(true);
    auto device = DVADevice::create();
    EXPECT_FALSE(device->parameters().get("should_silence_audio"));

    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{7, 1, 0});
    device->updateAudio();
    EXPECT_FALSE(device->parameters().get("should_silence_audio"));

    platform::SystemVersion::setCurrent(std::nullopt);
    device->updateAudio();
    EXPECT_EQ(device->parameters().valueForKey("should_silence_audio"), platform::Value(1));
    session.setOtherAudioPlaying(false);
    device->updateAudio();
    EXPECT_EQ(device->parameters().valueForKey("should_silence_audio"), platform::Value(0));
}

} // namespace
} // namespace ads
