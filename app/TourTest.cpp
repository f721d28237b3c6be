// Runs the app's scripted tour in a window on an X server of its own, on a phone, a pad and a small
// phone, and reads what each screenshot shows: the texts beside it (titles, a phrase's characters and
// pinyin, the chip's full name, none of them cut short), what the tapped play button sent to the audio
// output, and a few pixels. A display test, run by ./test under an Xvfb of its own.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// How many different colours a sample of the picture's pixels has: a blank picture has one.
std::size_t sampledColours(const std::filesystem::path& path)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture)
        return 0;
    int width = gdk_pixbuf_get_width(picture);
    int height = gdk_pixbuf_get_height(picture);
    int channels = gdk_pixbuf_get_n_channels(picture);
    int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 7) {
            const guchar* pixel = pixels + y * stride + x * channels;
            colours.insert(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
        }
    }
    g_object_unref(picture);
    return colours.size();
}

// The red channel at a point given as fractions of the picture's width and height; -1 when unreadable.
int redAt(const std::filesystem::path& path, double xFraction, double yFraction)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture)
        return -1;
    int x = static_cast<int>(gdk_pixbuf_get_width(picture) * xFraction);
    int y = static_cast<int>(gdk_pixbuf_get_height(picture) * yFraction);
    int red = gdk_pixbuf_read_pixels(
        picture)[y * gdk_pixbuf_get_rowstride(picture) + x * gdk_pixbuf_get_n_channels(picture)];
    g_object_unref(picture);
    return red;
}

// Whether a row of the picture shows the clip's colour bars: the leftmost bar's white and the sixth
// bar's red at the same height, in the top half where the video's box is.
bool showsTheClipsBars(const std::filesystem::path& path)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture)
        return false;
    int width = gdk_pixbuf_get_width(picture);
    int height = gdk_pixbuf_get_height(picture);
    int channels = gdk_pixbuf_get_n_channels(picture);
    int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    auto near = [](int value, int expected) { return std::abs(value - expected) < 40; };
    bool shown = false;
    for (int y = 0; y < height / 2 && !shown; ++y) {
        const guchar* white = pixels + y * stride + (width / 14) * channels;
        const guchar* red = pixels + y * stride + (width * 11 / 14) * channels;
        shown = near(white[0], 235) && near(white[1], 235) && near(white[2], 235) && near(red[0], 235) &&
                near(red[1], 0) && near(red[2], 0);
    }
    g_object_unref(picture);
    return shown;
}

int pictureHeight(const std::filesystem::path& path)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture)
        return -1;
    int height = gdk_pixbuf_get_height(picture);
    g_object_unref(picture);
    return height;
}

std::vector<std::string> linesOf(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::vector<char*> argumentVector(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// The loopback ad server, as ./run starts it, logging what it reads to its folder: the tour's ads come
// from it.
class AdServerProcess {
public:
    explicit AdServerProcess(std::filesystem::path folder)
        : m_folder(std::move(folder)), m_log(m_folder / "adserver.log")
    {
        std::filesystem::create_directories(m_folder);
        auto portFile = m_folder / "adserver.port";
        std::vector<std::string> arguments{TPC_ADSERVER_PROGRAM, "--fixtures",      TPC_ADSERVER_FIXTURES,
                                           "--port-file",        portFile.string(), "--log",
                                           m_log.string()};
        auto argv = argumentVector(arguments);
        GError* error = nullptr;
        bool started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                     nullptr, &m_pid, &error);
        EXPECT_TRUE(started) << (error ? error->message : "");
        g_clear_error(&error);
        // The server writes its port once it listens.
        for (int attempt = 0; started && attempt < 200 && m_port.empty(); ++attempt) {
            g_usleep(25'000);
            auto lines = linesOf(portFile);
            if (!lines.empty())
                m_port = lines.front();
        }
        EXPECT_FALSE(m_port.empty()) << "the ad server did not start";
    }
    ~AdServerProcess()
    {
        if (!m_pid)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        g_spawn_close_pid(m_pid);
        std::filesystem::remove_all(m_folder);
    }

    std::string url() const { return "http://127.0.0.1:" + m_port; }
    // Requests the server read whose address holds the text.
    std::size_t requestsFor(const std::string& text) const
    {
        auto lines = linesOf(m_log);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_log;
    GPid m_pid{0};
    std::string m_port;
};

// Takes the tour with the given device options into a fresh folder, its ads from the server.
std::filesystem::path takeTour(const std::string& name, std::vector<std::string> options,
                               const AdServerProcess& server)
{
    auto folder =
        std::filesystem::temp_directory_path() / ("tour-test-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    // The banners' ad unit is answered with a waterfall of the SDK's own network, and the
    // interstitials' with an entry the SDK's Ad URL adapter serves, as ./run's are.
    std::vector<std::string> arguments{TPC_APP_EXECUTABLE,
                                       "--tour",
                                       folder.string(),
                                       "--ad-server",
                                       server.url(),
                                       "--banner-ad-unit",
                                       "tpc-banner-0001/waterfall",
                                       "--interstitial-ad-unit",
                                       "tpc-interstitial-0001/ad-url"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    auto argv = argumentVector(arguments);
    int status = -1;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                            nullptr, &status, &error);
    EXPECT_TRUE(ran) << (error ? error->message : "");
    g_clear_error(&error);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    return folder;
}

const char* const steps[] = {"01-home",
                             "01-banner-landing-page",
                             "01-banner-landing-page-scrolled",
                             "02-category",
                             "02-mraid-banner-expanded",
                             "02-mraid-banner-closed",
                             "03-play",
                             "04-other-layout",
                             "05-interstitial",
                             "06-search",
                             "07-search-filter",
                             "08-search-filtered",
                             "09-search-interstitial",
                             "10-side-menu"};

} // namespace

TEST(TourTest, EveryScreenShowsWholeTitlesPhrasesAndChipsOnPhonePadAndSmallPhone)
{
    struct Device {
        const char* name;
        std::vector<std::string> options;
    };
    const Device devices[] = {
        {"phone", {}},
        {"pad", {"--device", "pad"}},
        {"small-phone", {"--size", "320x568"}},
    };
    for (const auto& device : devices) {
        SCOPED_TRACE(device.name);
        AdServerProcess server(
            std::filesystem::temp_directory_path() /
            ("tour-test-adserver-" + std::string(device.name) + "-" + std::to_string(getpid())));
        auto folder = takeTour(device.name, device.options, server);
        auto texts = [&](const char* step) { return linesOf(folder / (std::string(step) + ".txt")); };
        auto shows = [&](const char* step, const std::string& text) {
            auto lines = texts(step);
            return std::find(lines.begin(), lines.end(), text) != lines.end();
        };

        for (auto* step : steps) {
            SCOPED_TRACE(step);
            EXPECT_GT(sampledColours(folder / (std::string(step) + ".png")), 8u);
            auto lines = texts(step);
            // An interstitial is the video ad's page over its clip (its bars are looked for below), an
            // expanded MRAID banner the creative's page (#6a1b9a), each with the close button drawn over
            // it; every other screen has text to read.
            if (std::string_view(step).ends_with("interstitial"))
                EXPECT_TRUE(showsTheClipsBars(folder / (std::string(step) + ".png")));
            else if (std::string_view(step).ends_with("expanded"))
                EXPECT_NEAR(redAt(folder / (std::string(step) + ".png"), 0.5, 0.9), 0x6a, 3);
            else
                EXPECT_FALSE(lines.empty()) << "a screen with no text to read";
            for (auto& line : lines)
                EXPECT_EQ(line.find("\t[cut]"), std::string::npos) << "cut short: " << line;
        }

        EXPECT_TRUE(shows("01-home", "Tonal Phrases"));
        EXPECT_TRUE(shows("01-home", "Greetings"));
        // The category's first phrase: its characters, its pinyin with tone marks and its English.
        for (auto* step : {"02-category", "02-mraid-banner-closed", "04-other-layout"}) {
            SCOPED_TRACE(step);
            EXPECT_TRUE(shows(step, "Greetings"));
            EXPECT_TRUE(shows(step, "你好！"));
            EXPECT_TRUE(shows(step, "Nǐ hǎo!"));
            EXPECT_TRUE(shows(step, "Hello."));
        }
        // Play sent the phrase's recording to the audio output at normal speed.
        auto audio = linesOf(folder / "audio.log");
        EXPECT_NE(std::find(audio.begin(), audio.end(), "play greetings1.mp3 rate 1 volume 1"), audio.end());
        EXPECT_TRUE(shows("06-search", "Search"));
        EXPECT_TRUE(shows("07-search-filter", "Select categories"));
        // The chosen category's chip, whole, above its phrases.
        EXPECT_TRUE(shows("08-search-filtered", "Greetings"));
        EXPECT_TRUE(shows("08-search-filtered", "你好！"));
        for (auto* row : {"Rate us", "Share App", "Our More Apps"})
            EXPECT_TRUE(shows("10-side-menu", row)) << row;
        // Both interstitials counted their impression once, as they were shown. Every interstitial
        // loaded (shown or not) came through the Ad URL adapter: its entry's fill ping says it filled.
        EXPECT_EQ(server.requestsFor("/sink/impression?creative=video-interstitial"), 2u);
        EXPECT_GE(server.requestsFor("/sink/fill?net=own-ads&status=7101.0."), 2u);
        EXPECT_EQ(server.requestsFor("/sink/nofill?"), 0u);
        // The interstitials are the video creative: each downloaded its clip ahead, played it once shown
        // and its page heard the player (it pings each event it hears once); each showed a frame of the
        // clip (above). Closing it stopped its sound: every video that sounded was stopped, none is left
        // playing.
        // Screens that loaded one without showing it (home, the menu) downloaded and readied theirs too.
        auto heard = [&](const std::string& event) {
            return server.requestsFor("/sink/video?creative=video-interstitial&event=" + event + "\"");
        };
        EXPECT_GE(heard("precacheComplete"), 2u);
        EXPECT_GE(heard("canplaythrough"), 2u);
        EXPECT_EQ(heard("play"), 2u);
        EXPECT_EQ(heard("timeupdate"), 2u);
        // The video's last word on each clip it played says its sound ended (paused or stopped).
        std::map<std::string, std::string> lastVideoEvent;
        std::size_t videoPlays = 0;
        for (const auto& line : audio) {
            auto url = line.find(" dva-stream://");
            if (url == std::string::npos)
                continue;
            auto kind = line.substr(0, url);
            lastVideoEvent[line.substr(url + 1, line.find(' ', url + 1) - url - 1)] = kind;
            videoPlays += kind == "play";
        }
        EXPECT_EQ(videoPlays, 2u);
        for (const auto& [clip, kind] : lastVideoEvent)
            EXPECT_TRUE(kind == "pause" || kind == "stop") << clip << " ends with " << kind;
        // The tap on the home banner showed its landing page (#0b8043) in the in-app browser, counted
        // one click and loaded the page once; Done closed it, so the tour went on.
        EXPECT_NEAR(redAt(folder / "01-banner-landing-page.png", 0.5, 0.5), 0x0b, 3);
        EXPECT_TRUE(shows("01-banner-landing-page", "Done"));
        // The wheel and a drag over the page scrolled it down to its lesson plan (#f9a825).
        EXPECT_NEAR(redAt(folder / "01-banner-landing-page-scrolled.png", 0.5, 0.5), 0xf9, 3);
        EXPECT_EQ(server.requestsFor("/sink/click?creative=banner"), 1u);
        EXPECT_EQ(server.requestsFor("/ads/click?creative=banner"), 1u);
        // The phrase list's banner was the MRAID one: its tap expanded it (one click), and closed, it
        // came back into its strip at the bottom (its colour beside its text).
        EXPECT_EQ(server.requestsFor("/sink/click?creative=mraid-banner"), 1u);
        EXPECT_EQ(server.requestsFor("mraid.js"), 0u) << "the creative's MRAID script is the SDK's";
        auto closed = folder / "02-mraid-banner-closed.png";
        EXPECT_NEAR(redAt(closed, 0.02, 1 - 35.0 / pictureHeight(closed)), 0x6a, 3);
        // Each banner came through a waterfall of the SDK's own network served by its own adapter: the
        // first entry's ad unit had no ad and the second's filled, so every fill ping names the first
        // entry's no-fill before the second's fill, and every shown banner counted its network
        // impression after both entries' exit codes.
        EXPECT_GE(server.requestsFor("/sink/own-fill"), 2u);
        EXPECT_EQ(server.requestsFor("/sink/own-fill?status=7201.1."), server.requestsFor("/sink/own-fill"));
        EXPECT_EQ(server.requestsFor("_7202.0."), server.requestsFor("/sink/own-fill"));
        EXPECT_GE(server.requestsFor("/sink/own-impression?aec=1,0"), 2u);
        EXPECT_EQ(server.requestsFor("/sink/own-nofill"), 0u);

        if (device.options.empty()) {
            // The filter popup dims the search screen behind it to about half.
            int undimmed = redAt(folder / "06-search.png", 20.0 / 375, 600.0 / 667);
            EXPECT_NEAR(redAt(folder / "07-search-filter.png", 20.0 / 375, 600.0 / 667), undimmed / 2, 6);
        }
        std::filesystem::remove_all(folder);
    }
}
