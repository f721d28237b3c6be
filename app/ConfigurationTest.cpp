/*
 * Checks the configuration's defaults and its layering of defaults, environment and command line.
 * It also checks the errors for bad arguments, that the accessors read what setConfiguration
 * installed, and that the screen width keeps its first reading. A map-backed reader stands in for
 * the process environment so no real variable can affect the results.
 */
#include "app/Configuration.h"

#include "platform/ui/Screen.h"

#include <gtest/gtest.h>
#include <map>

using namespace app;

namespace {

Configuration::EnvironmentReader environmentOf(std::map<std::string, std::string> variables)
{
    // The map is captured by value, so the reader stays usable after environmentOf returns.
    return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
}

} // namespace

TEST(ConfigurationTest, DefaultsAreHttpsPlaceholders)
{
    auto configuration = Configuration::create({}, environmentOf({}));
    ASSERT_FALSE(configuration.isError());
    for (auto* link :
         {&configuration->rateLinkPrefix, &configuration->shareLinkPrefix, &configuration->moreAppsLink})
        EXPECT_EQ(link->rfind("https://", 0), 0u) << *link;
    EXPECT_EQ(configuration->appStoreID.rfind("id", 0), 0u);
    EXPECT_FALSE(configuration->bannerAdUnitID.empty());
    EXPECT_NE(configuration->bannerAdUnitID, configuration->interstitialAdUnitID);
    EXPECT_FALSE(configuration->adServer);
    EXPECT_FALSE(configuration->tourDirectory);
}

TEST(ConfigurationTest, CommandLineOverridesEnvironmentWhichOverridesDefaults)
{
    auto environment = environmentOf({{"TPC_BANNER_AD_UNIT", "from-environment"},
                                      {"TPC_APP_STORE_ID", "id42"},
                                      {"TPC_AD_SERVER", "http://127.0.0.1:1"}});
    // Traced: the banner unit is set by the environment, then overwritten by the command line. The
    // store id comes only from the environment. The ad server's ":1" from the environment gives
    // way to ":2" from the command line. The interstitial unit is untouched and stays at its
    // default.
    auto configuration = Configuration::create(
        {"--banner-ad-unit", "from-command-line", "--ad-server", "http://127.0.0.1:2", "--tour", "out/tour"},
        environment);
    ASSERT_FALSE(configuration.isError());
    EXPECT_EQ(configuration->bannerAdUnitID, "from-command-line");
    EXPECT_EQ(configuration->appStoreID, "id42");
    EXPECT_EQ(configuration->adServer, "http://127.0.0.1:2");
    EXPECT_EQ(configuration->tourDirectory, std::filesystem::path("out/tour"));
    EXPECT_EQ(configuration->interstitialAdUnitID, Configuration().interstitialAdUnitID);
}

TEST(ConfigurationTest, UnknownOptionsAndMissingValuesAreErrors)
{
    // Three cases: an unknown option with a value, a known option without one, and a lone word.
    // Each error text has to name the first argument.
    for (auto arguments : std::vector<std::vector<std::string>>{{"--colour", "red"}, {"--tour"}, {"stray"}}) {
        auto configuration = Configuration::create(arguments, environmentOf({}));
        ASSERT_TRUE(configuration.isError()) << arguments[0];
        EXPECT_NE(configuration.error().localizedDescription().find(arguments[0]), std::string::npos);
    }
}

TEST(ConfigurationTest, ValuesReadTheInstalledConfiguration)
{
    Configuration configuration;
    configuration.rateLinkPrefix = "https://store.test/rate/";
    configuration.interstitialAdUnitID = "interstitial-test";
    setConfiguration(configuration);
    EXPECT_EQ(rateLinkPrefix(), "https://store.test/rate/");
    EXPECT_EQ(interstitialAdUnitID(), "interstitial-test");
    // The installed configuration is process-wide, so the defaults are put back for the tests that
    // follow.
    setConfiguration(Configuration());
}

TEST(ConfigurationTest, ScreenWidthKeepsItsFirstReading)
{
    double first = ScreenSize::width();
    auto& screen = platform::Screen::main();
    auto orientation = screen.interfaceOrientation();
    // Switches to whichever orientation is not the current one, so the screen's bounds change
    // whatever the test started with.
    screen.setInterfaceOrientation(orientation == platform::InterfaceOrientation::Portrait
                                       ? platform::InterfaceOrientation::LandscapeLeft
                                       : platform::InterfaceOrientation::Portrait);
    EXPECT_EQ(ScreenSize::width(), first);
    // The orientation is restored for later tests.
    screen.setInterfaceOrientation(orientation);
}
