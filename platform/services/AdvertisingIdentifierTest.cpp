/*
 * Checks that the identifier reads as zeros while tracking is limited and writes nothing then. It
 * then checks that once tracking is enabled, a second instance on the same file returns the same
 * value, that invalid file content is replaced, and that separate generations differ.
 */
#include "platform/services/AdvertisingIdentifier.h"

#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(AdvertisingIdentifierTest, ReadsAsZerosWhileTrackingIsLimited)
{
    // The process id keeps parallel test runs on separate files.
    auto file = std::filesystem::temp_directory_path() / ("advertising-" + std::to_string(::getpid()));
    {
        AdvertisingIdentifier identifier(file);
        EXPECT_FALSE(identifier.isAdvertisingTrackingEnabled());
        EXPECT_EQ(identifier.advertisingIdentifier(), AdvertisingIdentifier::zeroIdentifier);
        EXPECT_FALSE(fileExists(file));
        identifier.setAdvertisingTrackingEnabled(true);
        std::string first = identifier.advertisingIdentifier();
        EXPECT_NE(first, AdvertisingIdentifier::zeroIdentifier);
        EXPECT_EQ(first.size(), 36u);
        // Index 14 holds the version digit set by makeUUIDString.
        EXPECT_EQ(first[14], '4');

        AdvertisingIdentifier reopened(file);
        reopened.setAdvertisingTrackingEnabled(true);
        EXPECT_EQ(reopened.advertisingIdentifier(), first);
    }
    // "tampered" fails isUUIDText, so the next read writes a new identifier.
    ASSERT_FALSE(writeFileAtomically(file, "tampered").isError());
    AdvertisingIdentifier repaired(file);
    repaired.setAdvertisingTrackingEnabled(true);
    EXPECT_NE(repaired.advertisingIdentifier(), "tampered");
    std::filesystem::remove(file);
    EXPECT_NE(AdvertisingIdentifier::makeUUIDString(), AdvertisingIdentifier::makeUUIDString());
}

} // namespace
} // namespace platform
