/*
 * Tests DVANetwork on instances from create(), which watch nothing, so the tests set every value
 * themselves. One test also checks how DVAURLRequestWithURL picks GET or POST.
 */
#include "ads/foundation/DVANetwork.h"

#include "ads/foundation/DVAURLRequest.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVANetworkTest, ConnectionTypesAndTheirLastKnownValue)
{
    auto network = DVANetwork::create();
    // A fresh instance has unknown types and no radio or carrier, so every key is left out.
    EXPECT_TRUE(network->requestDictionary().isEmpty());
    // Cellular, then not reachable: "net" drops out while "net_last" keeps "ed".
    network->setNetworkTypeFromFlags(0x40000 | 2);
    network->setNetworkTypeFromFlags(0);
    EXPECT_EQ(network->requestDictionary(), (platform::Dictionary{{"net_last", "ed"}}));
    network->setNetworkTypeFromFlags(2);
    // The repeated non-cellular reading is a no-op. Both keys become "wi".
    network->setNetworkTypeFromFlags(2);
    EXPECT_EQ(network->requestDictionary(), (platform::Dictionary{{"net", "wi"}, {"net_last", "wi"}}));

    network->setRadioAccessTechnology("CTRadioAccessTechnologyLTE");
    // Clearing the radio removes "ios_radio" but keeps "ios_radio_last".
    network->setRadioAccessTechnology(std::nullopt);
    auto dictionary = network->requestDictionary();
    EXPECT_FALSE(dictionary.contains("ios_radio"));
    EXPECT_EQ(dictionary.valueForKey("ios_radio_last"), platform::Value("CTRadioAccessTechnologyLTE"));
}

TEST(DVANetworkTest, TheFirstUserAgentStays)
{
    auto network = DVANetwork::create();
    // The empty agent is ignored without taking the first-learned flag, so "Agent/1" is learned
    // and "Agent/2" is dropped.
    network->setUserAgentString("");
    network->setUserAgentString("Agent/1");
    network->setUserAgentString("Agent/2");
    EXPECT_EQ(network->userAgentString(), "Agent/1");
}

TEST(DVANetworkTest, ADesktopHasNoCarrierOrRadio)
{
    auto network = DVANetwork::create();
    // Even with watching enabled, no carrier code or radio is reported here.
    network->enableRadioAccessTechnologyChecking();
    auto dictionary = network->requestDictionary();
    EXPECT_FALSE(dictionary.contains("cellular_country_code"));
    EXPECT_FALSE(dictionary.contains("ios_radio"));
}

TEST(DVAURLRequestTest, PostsOnlyWithBodyAndContentType)
{
    auto url = *platform::URL::parse("https://ads.example/report");
    // A body without a content type still gives GET, and the extra header is kept.
    auto get = DVAURLRequestWithURL(url, platform::Data{1, 2}, {{"X-Test", "1"}}, std::nullopt);
    EXPECT_EQ(get.httpMethod(), "GET");
    EXPECT_EQ(get.valueForHTTPHeaderField("X-Test"), "1");
    auto post = DVAURLRequestWithURL(url, platform::Data{1, 2, 3}, {}, "application/json");
    EXPECT_EQ(post.httpMethod(), "POST");
    // With a content type, the request becomes POST, and Content-Length is the body's three bytes.
    EXPECT_EQ(post.valueForHTTPHeaderField("Content-Length"), "3");
    EXPECT_EQ(post.valueForHTTPHeaderField("Content-Type"), "application/json");
}

} // namespace
} // namespace ads
