/*
 * Checks how DVALocation treats a fix: which fixes count as precise, the integer request
 * dictionary and text description they produce, equality and hashing that ignore the timestamp,
 * and the coarse grid a fine fix snaps to. The service tests drive the platform's test location
 * manager through its process-wide fixed location and authorisation status. They then spin the
 * main loop until the service's last fix appears or vanishes, and the fixture resets both settings
 * after each test.
 */
#include "ads/foundation/DVALocation.h"

#include "ads/foundation/DVALocationService.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace ads {
namespace {

TEST(DVALocationTest, PreciseLocationsAndTheirRequestForm)
{
    // A fix at (0.05, 0.05) is expected not to be precise. Without a precise location there is no
    // request dictionary and the description is empty. Latitude 91 is out of range and is not
    // precise either.
    auto origin = DVALocation::initWithLatitudeLongitudeAccuracy(0.05, 0.05, 10);
    EXPECT_FALSE(origin.isPreciseLocation());
    EXPECT_FALSE(origin.dictionaryRepresentation());
    EXPECT_EQ(origin.locationDescription(), "");
    EXPECT_FALSE(DVALocation::initWithLatitudeLongitudeAccuracy(91, 10, 10).isPreciseLocation());

    auto berlin = DVALocation::initWithLatitudeLongitudeAccuracy(52.52, 13.405, 10);
    // The request form holds degrees times 10^7 as integers (52.52 gives 525200000) and the
    // accuracy of 10 as the double 10000.0. Building from that dictionary gives back a location
    // equal to the original.
    auto dictionary = *berlin.dictionaryRepresentation();
    EXPECT_EQ(dictionary.valueForKey("lat"), platform::Value(525200000));
    EXPECT_EQ(dictionary.valueForKey("long"), platform::Value(134050000));
    EXPECT_EQ(dictionary.valueForKey("radius"), platform::Value(10000.0));
    EXPECT_EQ(berlin.locationDescription(), "52.520000,13.405000");
    EXPECT_EQ(DVALocation::initWithDictionary(dictionary), berlin);

    // A location made from text alone describes itself by that text and equals no coordinate fix;
    // a null description gives an empty one.
    auto described = DVALocation::initWithLocationDescription("Berlin");
    EXPECT_EQ(described.description(), "<DVALocation: Berlin>");
    EXPECT_FALSE(described == berlin);
    EXPECT_EQ(DVALocation::initWithLocationDescription(std::nullopt).locationDescription(), "");
}

TEST(DVALocationTest, EqualLocationsHashAlike)
{
    // The manual clock puts the two fixes 60 seconds apart, so their timestamps differ while
    // equality and hash must not.
    platform::ScopedManualClock clock;
    auto first = DVALocation::initWithLatitudeLongitudeAccuracy(52.52, 13.405, 10);
    clock.advance(std::chrono::seconds(60));
    auto later = DVALocation::initWithLatitudeLongitudeAccuracy(52.52, 13.405, 10);
    EXPECT_NE(first.timestamp(), later.timestamp());
    EXPECT_EQ(first, later);
    EXPECT_EQ(first.hash(), later.hash());
    // Whether a 1e-12 shift counts as equal is left open; the test only requires the hashes to
    // match exactly when the locations are equal.
    auto nearly = DVALocation::initWithLatitudeLongitudeAccuracy(52.52 + 1e-12, 13.405, 10);
    EXPECT_EQ(first == nearly, first.hash() == nearly.hash());
}

TEST(DVALocationTest, CoarseGrid)
{
    // One latitude cell of the coarse grid: 3.0 / 110.567 degrees, about 0.02713.
    const double latitudeStep = 3.0 / 110.567;
    struct Case {
        double latitude;
        double longitude;
        double accuracy;
        double expectedLatitude;
        double expectedAccuracy;
    };
    // Accuracy 2500 is already coarse and stays as it is. Accuracy 50 snaps the latitude to the
    // nearest whole cell and reports 2121. Near either pole the latitude becomes ±90 with
    // 2132.0567, and near the ±180 meridian the accuracy is 4743.
    const Case cases[] = {
        {52.52, 13.405, 2500, 52.52, 2500},
        {52.52, 13.405, 50, std::round(52.52 / latitudeStep) * latitudeStep, 2121},
        {-33.8688, 151.2093, 50, std::round(-33.8688 / latitudeStep) * latitudeStep, 2121},
        {89.95, 10, 50, 90, 2132.0567},
        {-89.95, 10, 50, -90, 2132.0567},
        {10, 179.999, 50, std::round(10 / latitudeStep) * latitudeStep, 4743},
        {10, -179.999, 50, std::round(10 / latitudeStep) * latitudeStep, 4743},
    };
    for (const auto& testCase : cases) {
        auto coarse = DVALocation::initWithLatitudeLongitudeAccuracy(testCase.latitude, testCase.longitude,
                                                                     testCase.accuracy)
                          .coarseLocation();
        ASSERT_TRUE(coarse) << testCase.latitude;
        EXPECT_DOUBLE_EQ(coarse->latitude(), testCase.expectedLatitude) << testCase.latitude;
        EXPECT_DOUBLE_EQ(coarse->accuracy(), testCase.expectedAccuracy) << testCase.latitude;
        EXPECT_LE(std::fabs(coarse->longitude()), 180.0);
        // For fine fixes away from the poles, the longitude must be a whole number of cells and
        // within one cell of the input. Each longitude cell is wider than a latitude cell by 1/cos
        // of the snapped latitude.
        if (testCase.accuracy < 2000 && std::fabs(testCase.latitude) < 89.9) {
            double longitudeStep = 3.0 / (std::cos(coarse->latitude() * std::numbers::pi / 180) * 110.567);
            double cells = coarse->longitude() / longitudeStep;
            EXPECT_NEAR(cells, std::round(cells), 1e-9);
            EXPECT_LE(std::fabs(coarse->longitude() - testCase.longitude), longitudeStep);
        }
    }
    // (0, 0) has no coarse form.
    EXPECT_FALSE(DVALocation::initWithLatitudeLongitudeAccuracy(0, 0, 50).coarseLocation());
}

// The location settings are the process's: each test leaves them as it found them, with the news of
// its last change of authorisation delivered, so that it never reaches the next test's service.
class DVALocationServiceTest : public ::testing::Test {
protected:
    // Resetting authorisation posts a change notification on the main loop. Draining it here
    // delivers that news to this test's service instead of the next one.
    void TearDown() override
    {
        platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
        platform::LocationManager::setFixedLocation(std::nullopt);
        platform::drainMainLoop();
    }
};

TEST_F(DVALocationServiceTest, AsksForOneFixOnlyWhenEveryoneAllows)
{
    // The fixed location is what the test manager reports, but nothing is asked for yet:
    // authorisation is still not determined and the publisher's switch is off.
    platform::LocationManager::setFixedLocation(platform::LocationFix{52.52, 13.405, 25, 0});
    auto service = DVALocationService::create();
    service->setFeatureEnabled(true);
    service->updateLocation();
    platform::spinFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(service->location());

    // The user now allows it but the publisher does not, so still no fix after 5 ms.
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::AuthorizedWhenInUse);
    service->updateLocation();
    platform::spinFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(service->location());

    service->setPublisherAuthorized(true);
    service->updateLocation();
    // With all three switches on, the fix arrives asynchronously; spinUntil reports false if it
    // never does.
    ASSERT_TRUE(platform::spinUntil([&] { return service->location().has_value(); }));
    EXPECT_EQ(*service->location(), DVALocation::initWithLatitudeLongitudeAccuracy(52.52, 13.405, 25));

    // Clearing the publisher's switch forgets the fix at once, without spinning.
    service->setPublisherAuthorized(false);
    EXPECT_FALSE(service->location());
}

TEST_F(DVALocationServiceTest, AFailedUpdateKeepsTheFixAndLosingAuthorisationForgetsIt)
{
    platform::LocationManager::setFixedLocation(platform::LocationFix{52.52, 13.405, 25, 0});
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::AuthorizedAlways);
    auto service = DVALocationService::create();
    service->setFeatureEnabled(true);
    service->setPublisherAuthorized(true);
    service->updateLocation();
    ASSERT_TRUE(platform::spinUntil([&] { return service->location().has_value(); }));

    // The next update fails: the device no longer knows where it is, but the last fix stays.
    platform::LocationManager::setFixedLocation(std::nullopt);
    service->updateLocation();
    platform::spinFor(std::chrono::milliseconds(5));
    EXPECT_EQ(service->location(), DVALocation::initWithLatitudeLongitudeAccuracy(52.52, 13.405, 25));

    // Denial reaches the service through the authorisation callback on the main loop, so the test
    // spins until the fix is gone.
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::Denied);
    EXPECT_TRUE(platform::spinUntil([&] { return !service->location().has_value(); }));

    // Authorised again, nothing comes back until the next update.
    platform::LocationManager::setAuthorizationStatus(platform::AuthorizationStatus::AuthorizedWhenInUse);
    platform::LocationManager::setFixedLocation(platform::LocationFix{48.85, 2.35, 30, 0});
    // Five ms of spinning shows that authorisation alone requests nothing.
    platform::spinFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(service->location());
    service->updateLocation();
    ASSERT_TRUE(platform::spinUntil([&] { return service->location().has_value(); }));
    EXPECT_EQ(*service->location(), DVALocation::initWithLatitudeLongitudeAccuracy(48.85, 2.35, 30));
}

} // namespace
} // namespace ads
