// The app's entry point: keeps the allocator to two pools (FreedMemory.h), reads the app's own options,
// registers every class the storyboard and the launch make by name, starts the ads SDK (which waits for the
// end of launching and the first frame), and runs the application with "AppDelegate" as its delegate. With
// --tour DIR it takes the scripted tour instead, writing its screenshots to DIR; its ads come from the ad
// server when one is given.

#include "ads/sdk/DVASDK.h"
#include "app/AppClasses.h"
#include "app/AppDelegate.h"
#include "app/Configuration.h"
#include "app/Tour.h"
#include "platform/runloop/FreedMemory.h"
#include "platform/ui/Application.h"
#include "platform/ui/LaunchOptions.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::limitAllocatorPools();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto launchOptions = platform::LaunchOptions::parse(arguments);
    if (launchOptions.isError()) {
        std::cerr << launchOptions.error().localizedDescription() << std::endl;
        return 2;
    }
    auto configuration = app::Configuration::create(launchOptions->remainingArguments,
                                                    app::Configuration::processEnvironment());
    if (configuration.isError()) {
        std::cerr << configuration.error().localizedDescription() << "\n" << app::Configuration::usage();
        return 2;
    }
    auto tourDirectory = configuration->tourDirectory;
    app::setConfiguration(configuration.releaseValue());
    app::registerAppClasses();
    ads::startSDK({.adServer = app::configuration().adServer});

    std::vector<std::string> platformArguments{argc > 0 ? argv[0] : "tonalPhraseCompanion"};
    platformArguments.insert(platformArguments.end(), arguments.begin(), arguments.end());
    // The conditions a script may wait for with `until` hold for any script, not only the tour's.
    auto scriptConditions = app::makeTourConditions();
    if (tourDirectory) {
        auto script =
            app::writeTourScript(*tourDirectory, app::configuration().adServer ? app::TourBanners::Served
                                                                               : app::TourBanners::Absent);
        if (script.isError()) {
            std::cerr << "The tour could not be written: " << script.error().localizedDescription()
                      << std::endl;
            return 1;
        }
        app::recordTourAudio(*tourDirectory);
        platformArguments.insert(platformArguments.end(),
                                 {"--script", script->string(), "--snapshot-dir", tourDirectory->string()});
    }
    std::vector<char*> platformArgv;
    for (auto& argument : platformArguments)
        platformArgv.push_back(argument.data());
    return platform::applicationMain(static_cast<int>(platformArgv.size()), platformArgv.data(),
                                     app::AppDelegate::className);
}
