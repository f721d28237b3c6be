// What the command line asks of the platform at start-up: the device to pretend to be
// (`--device phone|pad`, `--size 375x667`, `--scale 2`, `--system-version 9.3`), whether to run with
// no display (`--headless`) and a script to drive the window with (`--script FILE`, snapshots written
// to `--snapshot-dir DIR`), and whether to quit once the first frame is drawn (`--exit-after-first-frame`,
// for launch timings). Arguments it does not know are kept for the app. Main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Geometry.h"
#include "platform/ui/Device.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LaunchOptions {
    std::optional<UserInterfaceIdiom> idiom;
    std::optional<Size> screenSize;
    std::optional<double> scale;
    std::optional<std::string> systemVersion;
    bool headless{false};
    bool exitAfterFirstFrame{false};
    std::optional<std::filesystem::path> scriptPath;
    std::optional<std::filesystem::path> snapshotDirectory;
    std::vector<std::string> remainingArguments;

    // A known option with a bad or missing value is an error naming it.
    static ErrorOr<LaunchOptions> parse(const std::vector<std::string>& arguments);

    // Sets the device and the main screen.
    void apply() const;
};

} // namespace platform
