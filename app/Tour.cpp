#include "app/Tour.h"

#include "platform/foundation/FileManager.h"
#include "platform/media/AudioOutput.h"

#include <fstream>

namespace app {

namespace {

constexpr const char* tourScript = R"(# The main road, a screenshot per step.
wait 800
snapshot 01-home.png
tap "Greetings"
wait 800
snapshot 02-category.png
tap "play"
wait 400
snapshot 03-play.png
tap "layoutchange"
wait 400
snapshot 04-other-layout.png
tap "layoutchange"
wait 300
tap "back"
wait 800
snapshot 05-interstitial.png
tap "Close Advertisement"
wait 800
tap "back"
wait 800
tap "magnifier"
wait 800
snapshot 06-search.png
tap "filter"
wait 800
snapshot 07-search-filter.png
tap "Greetings"
tap "Select"
wait 800
snapshot 08-search-filtered.png
tap "back"
wait 800
snapshot 09-search-interstitial.png
tap "Close Advertisement"
wait 800
tap "back"
wait 800
tap "left-menu"
wait 800
snapshot 10-side-menu.png
)";

class TourAudioJournal final : public platform::AudioOutput {
public:
    explicit TourAudioJournal(std::filesystem::path log) : m_log(std::move(log)) {}

    void playerDidReport(const platform::AudioEvent& event) override
    {
        static const char* const kinds[] = {"prepare", "play", "pause", "stop", "finish"};
        std::ofstream(m_log, std::ios::app) << kinds[static_cast<int>(event.kind)] << ' '
                                            << std::filesystem::path(event.path).filename().string() << " rate "
                                            << event.rate << " volume " << event.volume << '\n';
    }

private:
    const std::filesystem::path m_log;
};

} // namespace

void recordTourAudio(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A new tour starts a new record.
    std::ofstream(folder / "audio.log", std::ios::trunc);
    platform::AudioOutput::setDefaultOutput(std::make_shared<TourAudioJournal>(folder / "audio.log"));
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
