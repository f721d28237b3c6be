/*
 * Checks the event builders: each gives nothing for a missing part, error parameters carry the
 * error's text and code, and a command record carries its id, its event and two time stamps that
 * both move with a manual clock.
 */
#include "ads/telemetry/DVALogbookEvents.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/runloop/ManualClock.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVALogbookEventsTest, BuildersGiveNothingForAMissingPart)
{
    EXPECT_EQ(DVALogbookEventWithValue("slot", platform::Value("x")), (platform::Dictionary{{"slot", "x"}}));
    // An empty key gives nothing rather than an event under an empty key.
    EXPECT_EQ(DVALogbookEventWithValue("", platform::Value("x")), std::nullopt);
    EXPECT_EQ(DVALogbookEventWithValue("slot", std::nullopt), std::nullopt);

    EXPECT_EQ(DVALogbookEventWithName("slot", "loading_started"),
              (platform::Dictionary{{"slot", platform::Dictionary{{"loading_started", 1}}}}));
    // The empty name fails through the key check of DVALogbookEventWithValue, not a check of its
    // own.
    EXPECT_EQ(DVALogbookEventWithName("", "loading_started"), std::nullopt);
    EXPECT_EQ(DVALogbookEventWithName("slot", std::nullopt), std::nullopt);
}

TEST(DVALogbookEventsTest, ErrorParametersCarryTheFullTextAndTheCodeOnlyForAnError)
{
    auto error = DVARequestErrorWithDescription(kDVAErrorNetworkError, "offline");
    auto parameters = DVALogbookErrorParameters(&error);
    EXPECT_EQ(parameters.valueForKey("error_code"), platform::Value(2));
    EXPECT_NE(parameters.valueForKey("error_message").stringValue().find("offline"), std::string::npos);
    // The full text holds the error domain as well as the description, so the message is more than
    // the bare "offline".
    EXPECT_NE(parameters.valueForKey("error_message").stringValue().find(kDVAErrorDomain), std::string::npos);

    // Without an error there is no "error_code" key at all, only the empty message.
    EXPECT_EQ(DVALogbookErrorParameters(nullptr), (platform::Dictionary{{"error_message", ""}}));
}

TEST(DVALogbookEventsTest, ARecordStampsTheEventWithItsIdAndBothClocks)
{
    // The test relies on the manual clock driving both the monotonic and the since-boot clocks, so
    // advancing it 1500 ms moves each stamp by exactly 1.5 seconds.
    platform::ScopedManualClock clock;
    platform::Dictionary event{{"slot", platform::Dictionary{{"loading_started", 1}}}};
    auto first = DVALogbookCommandParameters("launch:1", event);
    clock.advance(std::chrono::milliseconds(1500));
    auto second = DVALogbookCommandParameters("launch:1", event);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->valueForKey("id"), platform::Value("launch:1"));
    // The event is nested whole under "params", unchanged.
    EXPECT_EQ(first->valueForKey("params"), platform::Value(event));
    EXPECT_DOUBLE_EQ(second->valueForKey("awake_timeinterval_since_boot_sec").doubleValue() -
                         first->valueForKey("awake_timeinterval_since_boot_sec").doubleValue(),
                     1.5);
    EXPECT_DOUBLE_EQ(second->valueForKey("timeinterval_since_boot_sec").doubleValue() -
                         first->valueForKey("timeinterval_since_boot_sec").doubleValue(),
                     1.5);

    // An empty id or an event with no entries gives no record.
    EXPECT_EQ(DVALogbookCommandParameters("", event), std::nullopt);
    EXPECT_EQ(DVALogbookCommandParameters("launch:1", {}), std::nullopt);
}

} // namespace
} // namespace ads
