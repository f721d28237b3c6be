#pragma once

#include "platform/foundation/ErrorOr.h"

#include <filesystem>

namespace app {

// The scripted tour of the main road (home grid, a category, playing a phrase, search, the side menu,
// back with an interstitial) for the platform's script driver, a screenshot per step. Writes the
// script into the folder and answers its path.
platform::ErrorOr<std::filesystem::path> writeTourScript(const std::filesystem::path& folder);

} // namespace app
