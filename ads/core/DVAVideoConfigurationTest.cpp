/*
 * Checks video configurations by building them from page dictionaries and comparing every getter
 * at once through a flat Settings value, with a table of rows for the switch defaults and range
 * rules. A settings guard covers each test. One test sets an old system version to check the
 * forced player buffering. Another changes the stored base between calls, showing that the page
 * wins, that updates touch only the times they name, and that a base that is not JSON is ignored.
 */
#include "ads/core/DVAVideoConfiguration.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "platform/ui/Device.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The settings a configuration ended with, side by side, so a table row names them all.
struct Settings {
    // The fields are positional. Their order must match settingsOf, kDefaults and every table row,
    // so a new getter goes in the same place in all four.
    bool playerBuffering;
    bool ignoreCanPlayThrough;
    bool advanceControl;
    double minBuffer, maxBuffer, bufferForPlayback, afterRebuffer;
    int64_t precacheBytes, contentSize, chunkSize, noUpdateSize, contentAttempts, dataAttempts;
    double waitTime, refreshInterval;
    bool operator==(const Settings&) const = default;
};

// Lets gtest print both sides when EXPECT_EQ on Settings fails.
std::ostream& operator<<(std::ostream& out, const Settings& s)
{
    return out << "buffering " << s.playerBuffering << " ignoreCPT " << s.ignoreCanPlayThrough << " advance "
               << s.advanceControl << " times " << s.minBuffer << "/" << s.maxBuffer << "/"
               << s.bufferForPlayback << "/" << s.afterRebuffer << " sizes " << s.precacheBytes << "/"
               << s.contentSize << "/" << s.chunkSize << "/" << s.noUpdateSize << " attempts "
               << s.contentAttempts << "/" << s.dataAttempts << " wait " << s.waitTime << " refresh "
               << s.refreshInterval;
}

Settings settingsOf(const DVAVideoConfiguration& c)
{
    return {c.enableAVPlayerPlaybackBuffering(),
            c.videoBufferShouldIgnoreCanPlayThrough(),
            c.enableAdvanceBufferingControl(),
            c.minBufferTimeInterval(),
            c.maxBufferTimeInterval(),
            c.bufferForPlaybackTimeInterval(),
            c.bufferForPlaybackAfterRebufferTimeInterval(),
            c.precacheMaxBufferBytes(),
            c.videoAssetLoaderMaxContentSizeInBytes(),
            c.videoAssetMaxLoadableChunkSizeInBytes(),
            c.assetLoadingPlayerItemNoBufferUpdateMaxContentSize(),
            c.assetLoadingPlayerItemMaxContentLoadingFailedAttempts(),
            c.assetLoadingPlayerItemMaxDataLoadingFailedAttempts(),
            c.videoAssetLoaderMaxDownloadWaitTimeInterval(),
            c.assetLoadingPlayerItemRefreshInterval()};
}

// Mirrors the StaticSettings and BufferTimes defaults: switches on, on and off, times 0, limits -1
// except 1 content-loading attempt.
const Settings kDefaults{true, true, false, 0, 0, 0, 0, -1, -1, -1, -1, 1, -1, 0, 0};

// Pages send every value as text in their messages.
TEST(DVAVideoConfigurationTest, WhatThePageNamesDecidesTheDefaultsOfTheSwitches)
{
    DVAScopedSettings settings;
    // In the out-of-range row, "-100" and the dictionary are rejected as times but still count as
    // present. So ranged loading is on, and ignoreCanPlayThrough is true through the maxBufferMs
    // key. "inf" still turns buffering off, "-20" becomes -1, and the array keeps 1 attempt. The
    // explicit-switches row forces buffering on, yet its own "0" keeps ignoreCanPlayThrough false.
    const struct {
        const char* name;
        platform::Dictionary page;
        Settings expected;
    } cases[] = {
        {"nothing", {}, kDefaults},
        {"a maximum buffer turns ranged loading on",
         {{"maxBufferMs", "30000"}},
         {true, true, true, 0, 30, 0, 0, -1, -1, -1, -1, 1, -1, 0, 0}},
        {"a minimum buffer alone also does",
         {{"minBufferMs", "2000"}},
         {true, true, true, 2, 0, 0, 0, -1, -1, -1, -1, 1, -1, 0, 0}},
        {"a playback buffer turns the player's own stall handling off",
         {{"bufferForPlaybackMs", "2500"}},
         {false, false, false, 0, 0, 2.5, 0, -1, -1, -1, -1, 1, -1, 0, 0}},
        {"explicit switches win over the entries present",
         {{"maxBufferMs", "30000"},
          {"bufferForPlaybackMs", "2500"},
          {"enableAdvanceBufferingControl", "false"},
          {"enableAVPlayerPlaybackBuffering", "true"},
          {"videoBufferShouldIgnoreCanPlayThrough", "0"}},
         {true, false, false, 0, 30, 2.5, 0, -1, -1, -1, -1, 1, -1, 0, 0}},
        {"limits and times",
         {{"maxBufferBytes", "4096"},
          {"videoAssetLoaderMaxContentSizeInBytes", 1000000},
          {"videoAssetMaxLoadableChunkSizeInBytes", "65536"},
          {"assetLoadingPlayerItemNoBufferUpdateMaxContentSize", "512"},
          {"assetLoadingPlayerItemMaxContentLoadingFailedAttempts", "3"},
          {"assetLoadingPlayerItemMaxDataLoadingFailedAttempts", "4"},
          {"videoAssetLoaderMaxDownloadWaitTimeMs", "1500"},
          {"assetLoadingPlayerItemRefreshTimeMs", 250},
          {"bufferForPlaybackAfterRebufferMs", "5000"}},
         {true, true, false, 0, 0, 0, 5, 4096, 1000000, 65536, 512, 3, 4, 1.5, 0.25}},
        {"values out of range or of no use keep the defaults, negative limits mean none",
         {{"minBufferMs", "-100"},
          {"maxBufferMs", platform::Dictionary{{"ms", 1}}},
          {"bufferForPlaybackMs", "inf"},
          {"maxBufferBytes", "-20"},
          {"assetLoadingPlayerItemMaxContentLoadingFailedAttempts", platform::Array{}}},
         {false, true, true, 0, 0, 0, 0, -1, -1, -1, -1, 1, -1, 0, 0}},
    };
    for (const auto& row : cases) {
        // Names the row in any failure message.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(settingsOf(*DVAVideoConfiguration::initWithDictionary(row.page)), row.expected);
    }
}

TEST(DVAVideoConfigurationTest, SystemsBeforeTenKeepThePlayersOwnStallHandling)
{
    DVAScopedSettings settings;
    // Version 9.3 fails the 10.0.0 check, so buffering is forced on even though
    // bufferForPlaybackMs and the explicit "0" had both turned it off.
    platform::Device::current().setSystemVersion("9.3");
    EXPECT_TRUE(DVAVideoConfiguration::initWithDictionary(
                    {{"bufferForPlaybackMs", "2500"}, {"enableAVPlayerPlaybackBuffering", "0"}})
                    ->enableAVPlayerPlaybackBuffering());
}

TEST(DVAVideoConfigurationTest, ThePageWinsOverTheStoredBaseAndUpdatesTouchOnlyTheTimesTheyName)
{
    DVAScopedSettings settings;
    settings.set("dvas:video_configuration",
                 R"({"minBufferMs": 1000, "maxBufferMs": 8000, "maxBufferBytes": 100})");
    // Base min 1000 and page max 20000 give 1 s and 20 s, and the base's maxBufferBytes 100
    // reaches the static limit.
    auto configuration = DVAVideoConfiguration::initWithDictionary({{"maxBufferMs", "20000"}});
    EXPECT_EQ(configuration->minBufferTimeInterval(), 1.0);
    EXPECT_EQ(configuration->maxBufferTimeInterval(), 20.0);
    EXPECT_EQ(configuration->precacheMaxBufferBytes(), 100);
    // True because the merged dictionary holds both buffers, the min from the base and the max
    // from the page.
    EXPECT_TRUE(configuration->enableAdvanceBufferingControl());

    // An empty base means only the update's own entries apply, so the max buffer, which neither
    // names, keeps 20 s.
    settings.set("dvas:video_configuration", "{}");
    configuration->updateDynamicConfigurationWithDictionary(
        {{"minBufferMs", "3000"}, {"bufferForPlaybackMs", "500"}, {"maxBufferBytes", "7"}});
    EXPECT_EQ(configuration->minBufferTimeInterval(), 3.0);
    EXPECT_EQ(configuration->maxBufferTimeInterval(), 20.0) << "not named, kept";
    EXPECT_EQ(configuration->bufferForPlaybackTimeInterval(), 0.5);
    EXPECT_EQ(configuration->precacheMaxBufferBytes(), 100) << "static settings never change";
    EXPECT_TRUE(configuration->enableAVPlayerPlaybackBuffering()) << "read before the update named a buffer";

    // Text that is not JSON leaves an empty base, so a bare init yields every default.
    settings.set("dvas:video_configuration", "not json");
    EXPECT_EQ(settingsOf(*DVAVideoConfiguration::init()), kDefaults);
}

} // namespace
} // namespace ads
