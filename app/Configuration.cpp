/*
 * Builds the app's configuration in three layers: defaults, then environment variables, then
 * command-line pairs. One table ties each string option to its environment variable and its
 * member; both create and usage walk that table. The result is installed in a function-local slot.
 * configuration() fills that slot with defaults if nothing was installed, and the free accessors
 * read through it. The screen width is measured once and cached, while the pad idiom is queried on
 * every call.
 */
#include "app/Configuration.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdlib>

namespace app {

namespace {

// One row of the table: the option, its environment variable, and a pointer to the std::string
// member it fills.
struct Setting {
    const char* option;
    const char* environmentVariable;
    std::string Configuration::*field;
};

// --ad-server and --tour are left out because their fields are optionals, and a std::string member
// pointer cannot name them.
constexpr Setting settings[] = {
    {"--rate-link-prefix", "TPC_RATE_LINK_PREFIX", &Configuration::rateLinkPrefix},
    {"--share-link-prefix", "TPC_SHARE_LINK_PREFIX", &Configuration::shareLinkPrefix},
    {"--app-store-id", "TPC_APP_STORE_ID", &Configuration::appStoreID},
    {"--more-apps-link", "TPC_MORE_APPS_LINK", &Configuration::moreAppsLink},
    {"--banner-ad-unit", "TPC_BANNER_AD_UNIT", &Configuration::bannerAdUnitID},
    {"--interstitial-ad-unit", "TPC_INTERSTITIAL_AD_UNIT", &Configuration::interstitialAdUnitID},
};

// Kept in a function-local static, so the slot exists from the first call, whichever file makes
// it.
std::optional<Configuration>& installedConfiguration()
{
    static std::optional<Configuration> installed;
    return installed;
}

// Every option error shares this domain and code 1; only the text differs.
platform::Error optionError(const std::string& text)
{
    return platform::Error("tonalPhraseCompanion.options", 1, text);
}

} // namespace

// An unset variable gives nullopt. A variable that is set but empty gives an empty string, which
// still replaces the default.
Configuration::EnvironmentReader Configuration::processEnvironment()
{
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
}

platform::ErrorOr<Configuration> Configuration::create(const std::vector<std::string>& arguments,
                                                       const EnvironmentReader& environment)
{
    Configuration configuration;
    // The environment is applied before the arguments are parsed, so a command-line value
    // overwrites it.
    for (auto& setting : settings) {
        if (auto value = environment(setting.environmentVariable))
            configuration.*setting.field = *value;
    }
    if (auto server = environment("TPC_AD_SERVER"))
        configuration.adServer = *server;

    // Arguments are read in pairs, each option taking the next argument as its value. A trailing
    // lone argument fails here, known or not. For example, {"--tour"} has index 0 and size 1, so 0
    // + 1 >= 1 and the message is "unknown or needs a value".
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& option = arguments[index];
        if (index + 1 >= arguments.size())
            return optionError("The option " + option + " is unknown or needs a value.");
        // The pre-increment moves past the value, so the loop's own increment lands on the next
        // option.
        const std::string& value = arguments[++index];
        if (option == "--ad-server") {
            configuration.adServer = value;
            continue;
        }
        if (option == "--tour") {
            configuration.tourDirectory = value;
            continue;
        }
        auto setting = std::ranges::find_if(
            settings, [&](const Setting& candidate) { return option == candidate.option; });
        // An option that has a value but matches no row.
        if (setting == std::end(settings))
            return optionError("The option " + option + " is unknown.");
        configuration.*setting->field = value;
    }
    return configuration;
}

std::string Configuration::usage()
{
    // The two options outside the table are written by hand; each table row adds one line.
    std::string text =
        "Options (each also read from its environment variable):\n"
        "  --tour DIR            take the scripted tour, writing a screenshot per step into DIR\n"
        "  --ad-server URL       the ad server (TPC_AD_SERVER)\n";
    for (auto& setting : settings)
        text += std::string("  ") + setting.option + " VALUE  (" + setting.environmentVariable + ")\n";
    return text;
}

void setConfiguration(Configuration configuration)
{
    // Assigning into an engaged optional changes the stored object in place. References handed out
    // earlier therefore see the new values.
    installedConfiguration() = std::move(configuration);
}

const Configuration& configuration()
{
    auto& installed = installedConfiguration();
    // With nothing installed, the defaults are stored on the first read, so later reads return
    // that same object.
    if (!installed)
        installed = Configuration();
    return *installed;
}

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

const std::string& rateLinkPrefix()
{
    return configuration().rateLinkPrefix;
}

const std::string& shareLinkPrefix()
{
    return configuration().shareLinkPrefix;
}

const std::string& appStoreID()
{
    return configuration().appStoreID;
}

const std::string& bannerAdUnitID()
{
    return configuration().bannerAdUnitID;
}

const std::string& interstitialAdUnitID()
{
    return configuration().interstitialAdUnitID;
}

double ScreenSize::width()
{
    // Measured on the first call only; later rotations leave the cached value unchanged.
    static const double width = platform::Screen::main().bounds().size.width;
    return width;
}

bool DeviceType::isPad()
{
    // The idiom is fixed for the life of the process, so reading it each time gives the first answer.
    return platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

} // namespace app
