/*
 * Tests how the publisher audio object reaches device request parameters and how many change
 * notifications it posts. Also tests the static crash and purchase reporting switches, the version
 * comparison against 7.31.0, and the correlator's identifier range and its reset across threads.
 */
#include "ads/loading/VEDAderivOvo.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAInAppPurchaseReporting.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVACorrelator.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ads;

namespace {

TEST(VEDAderivOvoTest, EveryRequestCarriesThePublishersVolumeAndMuteSwitch)
{
    DVAScopedRegistrations registrations;
    auto& publisher = VEDAderivOvo::sharedInstance();
    // Registered so that the device's parameters read this instance's volume and mute values.
    VEDAderivOvo::registerPublisherAudio();
    int changes = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kVEDAderivOvoApplicationVolumeDidChangeNotification, &publisher,
        [&](const platform::Notification&) { ++changes; });
    auto device = DVADevice::create();

    struct Case {
        float volume;
        bool muted;
        double sentVolume;
        const char* sentMuted;
    };
    // sentVolume shows the clamping: 1.5 goes out as 1.0 and -2.0 as 0.0, while applicationVolume
    // still returns the value as given. The mute switch is sent as the text "0" or "1".
    const Case cases[] = {
        {1.0f, false, 1.0, "0"},
        {0.25f, false, 0.25, "0"},
        {1.5f, true, 1.0, "1"},
        {-2.0f, true, 0.0, "1"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.volume);
        // The first case repeats the defaults, 1.0 and unmuted, so it posts nothing; that is why
        // only four changes are counted.
        publisher.setApplicationVolume(testCase.volume);
        publisher.setApplicationMuted(testCase.muted);
        EXPECT_EQ(publisher.applicationVolume(), testCase.volume) << "kept as given";
        auto parameters = device->parameters();
        EXPECT_EQ(parameters.valueForKey("ios_app_volume"), platform::Value(testCase.sentVolume));
        EXPECT_EQ(parameters.valueForKey("ios_app_muted"), platform::Value(testCase.sentMuted));
    }
    // Three volume changes and one mute change; setting the same values again posts nothing.
    EXPECT_EQ(changes, 4);
    publisher.setApplicationVolume(-2.0f);
    publisher.setApplicationMuted(true);
    EXPECT_EQ(changes, 4);

    // Restores the defaults so later tests using the process-wide instance start at full volume
    // and unmuted.
    publisher.setApplicationVolume(1.0f);
    publisher.setApplicationMuted(false);
}

TEST(VEDAderivOvoTest, ThePublishersSwitchesTurnCrashAndPurchaseReportingOff)
{
    DVAScopedRegistrations registrations;
    class Purchases final : public DVAInAppPurchaseReporting {
    public:
        bool shouldBeEnabled() override { return true; }
        void enableReporting() override {}
        void disableReporting() override { ++disabled; }
        int disabled{0};
    };
    auto purchases = std::make_shared<Purchases>();
    DVARegisterInAppPurchaseReporting(purchases);
    // Crash reporting must start enabled, or the check after the switch would prove nothing.
    ASSERT_TRUE(DVACrashReporter::reportingEnabled());
    VEDAderivOvo::disableSDKCrashReporting();
    VEDAderivOvo::disableAutomatedInAppPurchaseReporting();
    EXPECT_FALSE(DVACrashReporter::reportingEnabled());
    EXPECT_EQ(purchases->disabled, 1);
    // Unregisters the reporter and re-enables crash reporting, putting the process-wide state back
    // for other tests.
    DVARegisterInAppPurchaseReporting(nullptr);
    DVACrashReporter::setReportingEnabled(true);
    // With no purchase reporter there is nothing to turn off.
    VEDAderivOvo::disableAutomatedInAppPurchaseReporting();
}

TEST(VEDAderivOvoVersionTest, ComparesAgainstThisSDKsVersion)
{
    struct Case {
        int64_t major, minor, patch;
        bool atLeast;
    };
    // Each case traces DVAIsVersionAtLeast. 7.30.9 is decided at minor. 8.0.0 and 6.99.99 are
    // decided at major, whatever their larger minor and patch.
    const Case cases[] = {
        {7, 31, 0, true}, {7, 31, 1, false}, {7, 30, 9, true}, {8, 0, 0, false}, {6, 99, 99, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.major) + "." + std::to_string(testCase.minor) + "." +
                     std::to_string(testCase.patch));
        EXPECT_EQ(VEDAderivOvo::sharedInstance().isSDKVersionAtLeastMajorMinorPatch(
                      testCase.major, testCase.minor, testCase.patch),
                  testCase.atLeast);
    }
}

// Over 50 rounds, the identifier stays within 2 through 4294967294. After each reset, a new thread
// sees the same new value as this thread, and that value differs from the one before.
TEST(DVACorrelatorTest, IdentifierIsNeverZeroOrOneAndResetChangesItForEveryThread)
{
    DVACorrelator correlator;
    for (int round = 0; round < 50; ++round) {
        uint32_t before = correlator.correlationID();
        EXPECT_GE(before, 2u);
        EXPECT_LE(before, 4294967294u);
        correlator.reset();
        uint32_t seenElsewhere = 0;
        // Reading from a fresh thread shows that reset is not per-thread, because that thread gets
        // the same identifier as this one.
        std::thread([&] { seenElsewhere = correlator.correlationID(); }).join();
        EXPECT_NE(seenElsewhere, before);
        EXPECT_EQ(seenElsewhere, correlator.correlationID());
    }
}

} // namespace
