#pragma once

#include "platform/foundation/ErrorOr.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class UserDefaults;
}

namespace app {

// The app's configured values: its store links and identifier, its ad units and where the ads SDK
// finds its server. Each has a default, an environment variable and a command-line option; the command
// line wins. main() installs the configuration once before anything reads it. Main thread.
struct Configuration {
    std::string rateLinkPrefix{"https://store.example.com/app/"};
    std::string shareLinkPrefix{"https://store.example.com/app/tonal-phrase-companion/"};
    std::string appStoreID{"id1000000001"};
    std::string moreAppsLink{"https://store.example.com/developer/tonal-phrases/id1000000000"};
    std::string bannerAdUnitID{"tpc-banner-0001"};
    std::string interstitialAdUnitID{"tpc-interstitial-0001"};
    // The ads SDK loads its core page from there (http or https).
    std::optional<std::string> adServer;
    // With a folder the app takes its scripted tour and writes a screenshot per step there.
    std::optional<std::filesystem::path> tourDirectory;

    using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;
    static EnvironmentReader processEnvironment();

    // The defaults, then the environment, then the arguments (the app's own, without the program
    // name). An unknown option or one without its value is an error naming it.
    static platform::ErrorOr<Configuration> create(const std::vector<std::string>& arguments,
                                                   const EnvironmentReader&);

    // Usage text for the options.
    static std::string usage();
};

// Installs the configuration the values below read. Called once by main() before the first read;
// a test may install its own.
void setConfiguration(Configuration);
const Configuration& configuration();

// The standard user defaults ("clicks", "themeCell").
platform::UserDefaults& defaults();

const std::string& rateLinkPrefix();
const std::string& shareLinkPrefix();
const std::string& appStoreID();
const std::string& bannerAdUnitID();
const std::string& interstitialAdUnitID();

// The main screen's width at the first read; rotations later do not change it.
struct ScreenSize {
    static double width();
};

// Whether the device has the pad idiom.
struct DeviceType {
    static bool isPad();
};

} // namespace app
