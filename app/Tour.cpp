#include "app/Tour.h"

#include "app/BaseVC.h"
#include "platform/foundation/FileManager.h"
#include "platform/media/AudioOutput.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/Window.h"

#include <fstream>

namespace app {

namespace {

// Each step waits (with the driver's watchdog) for what it shows: the driver lets animations finish
// before every command, and `expect` waits for a view to be on screen. A screen with a banner waits
// for its ad where an ad server serves one ("{banner}" lines); only the ad's web content gets a moment
// more, since it paints in the web engine's own process, which the driver cannot watch (a banner that
// came through a waterfall moves its web view into the window as it arrives, hence three seconds).
// Where the server serves interstitials, going back first shows one ("{interstitial NAME}" lines): the
// tour waits until the screen's interstitial, loading out of sight, is ready before going back. On the
// home screen a tap on the served banner opens its landing page in the in-app browser ("{banner tap}"):
// the browser's Reload button stands where its loading mark stood once the page has loaded, and the page
// gets the web content's moment to paint; a drag and then the wheel scroll the page down to its end,
// where its form is on every device, as a person's hand does; Done closes it. The server's next banner, on
// the phrase list, is an expandable MRAID creative: a tap expands it full screen and its close button brings
// it back into its strip ("{MRAID banner tap}").
constexpr const char* tourScript = R"(# The main road, a screenshot per step.
expect "Greetings"
{banner}
snapshot 01-home.png
{banner tap}
tap "Greetings"
expect "play"
{banner}
snapshot 02-category.png
{MRAID banner tap}
tap "play"
snapshot 03-play.png
tap "layoutchange"
snapshot 04-other-layout.png
tap "layoutchange"
{interstitial 05-interstitial}
tap "back"
tap "magnifier"
expect "filter"
expect "Hello."
snapshot 06-search.png
tap "filter"
expect "Select"
snapshot 07-search-filter.png
tap "Greetings"
tap "Select"
snapshot 08-search-filtered.png
{interstitial 09-search-interstitial}
tap "back"
tap "left-menu"
snapshot 10-side-menu.png
)";

class TourAudioJournal final : public platform::AudioOutput {
public:
    explicit TourAudioJournal(std::filesystem::path log) : m_log(std::move(log)) {}

    void playerDidReport(const platform::AudioEvent& event) override
    {
        static const char* const kinds[] = {"prepare", "play", "pause", "stop", "finish"};
        // A sound file by its name, a video by its item's URL.
        auto name = event.path.find("://") == std::string::npos
                        ? std::filesystem::path(event.path).filename().string()
                        : event.path;
        std::ofstream(m_log, std::ios::app) << kinds[static_cast<int>(event.kind)] << ' ' << name << " rate "
                                            << event.rate << " volume " << event.volume << '\n';
    }

private:
    const std::filesystem::path m_log;
};

void replaceAll(std::string& text, std::string_view placeholder, std::string_view replacement)
{
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), replacement);
        at += replacement.size();
    }
}

} // namespace

std::unique_ptr<platform::ScriptDriver::Condition> makeTourConditions()
{
    return std::make_unique<platform::ScriptDriver::Condition>("interstitial ready", [] {
        auto* window = platform::Application::shared().keyWindow();
        auto* menu =
            window ? dynamic_cast<platform::SlideMenuController*>(window->rootViewController()) : nullptr;
        auto* navigation =
            menu ? dynamic_cast<platform::NavigationController*>(menu->mainViewController()) : nullptr;
        auto* screen = navigation ? dynamic_cast<BaseVC*>(navigation->topViewController()) : nullptr;
        return screen && screen->interstitial() && screen->interstitial()->isReady();
    });
}

void recordTourAudio(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A new tour starts a new record.
    std::ofstream(folder / "audio.log", std::ios::trunc);
    platform::AudioOutput::setDefaultOutput(std::make_shared<TourAudioJournal>(folder / "audio.log"));
}

platform::ErrorOr<std::filesystem::path> writeTourScript(const std::filesystem::path& folder,
                                                         TourBanners banners)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool served = banners == TourBanners::Served;
    std::string script = tourScript;
    replaceAll(script, "{banner}\n", served ? "expect \"Advertisement\"\nwait 3000\n" : "");
    replaceAll(script, "{banner tap}\n",
               served ? "tap \"Advertisement\"\nexpect \"Reload\"\nwait 1500\n"
                        "snapshot 01-banner-landing-page.png\ndrag 150 450 150 250\nscroll 150 300 2000\n"
                        "wait 1000\nsnapshot 01-banner-landing-page-scrolled.png\ntap \"Done\"\n"
                      : "");
    replaceAll(script, "{MRAID banner tap}\n",
               served ? "tap \"Advertisement\"\nexpect \"Close Advertisement\"\nwait 1500\n"
                        "snapshot 02-mraid-banner-expanded.png\ntap \"Close Advertisement\"\n"
                        "expect \"play\"\nwait 1500\nsnapshot 02-mraid-banner-closed.png\n"
                      : "");
    constexpr std::string_view interstitialPlaceholder = "{interstitial ";
    for (auto at = script.find(interstitialPlaceholder); at != std::string::npos;
         at = script.find(interstitialPlaceholder, at)) {
        auto end = script.find("}\n", at);
        auto name =
            script.substr(at + interstitialPlaceholder.size(), end - at - interstitialPlaceholder.size());
        std::string steps;
        if (banners == TourBanners::Served)
            steps = "until \"interstitial ready\"\ntap \"back\"\nexpect \"Close Advertisement\"\nwait 1000\n"
                    "snapshot " +
                    name + ".png\ntap \"Close Advertisement\"\n";
        script.replace(at, end + 2 - at, steps);
    }
    auto path = folder / "tour.script";
    TRY(platform::writeFileAtomically(path, script));
    return path;
}

} // namespace app
