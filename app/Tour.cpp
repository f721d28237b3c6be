#include "app/Tour.h"

#include "platform/foundation/FileManager.h"

namespace app {

namespace {

// Each step waits (with the driver's watchdog) for what it shows, never for a guessed time: the driver
// lets animations finish before every command, and `expect` waits for a view to be on screen.
constexpr const char* tourScript = R"(# The main road, a screenshot per step.
expect "Greetings"
expect "Advertisement"
snapshot 01-home.png
tap "Greetings"
expect "play"
snapshot 02-category.png
tap "play"
snapshot 03-play.png
tap "layoutchange"
snapshot 04-other-layout.png
tap "layoutchange"
tap "back"
expect "Close Advertisement"
snapshot 05-interstitial.png
tap "Close Advertisement"
tap "back"
tap "magnifier"
expect "filter"
snapshot 06-search.png
tap "filter"
expect "Select"
snapshot 07-search-filter.png
tap "Greetings"
tap "Select"
snapshot 08-search-filtered.png
tap "back"
expect "Close Advertisement"
snapshot 09-search-interstitial.png
tap "Close Advertisement"
tap "back"
tap "left-menu"
snapshot 10-side-menu.png
)";

}

platform::ErrorOr<std::filesystem::path> writeTourScript(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto path = folder / "tour.script";
    TRY(platform::writeFileAtomically(path, tourScript));
    return path;
}

} // namespace app
