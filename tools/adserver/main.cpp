// tpc-adserver: runs the loopback ad server as a program, for ./run and for trying fixtures by hand.
// `tpc-adserver --help` documents the options and the fixture format.

#include "platform/foundation/FileManager.h"
#include "platform/runloop/RunLoop.h"
#include "tools/adserver/AdServer.h"
#include "tools/adserver/GeneratedVideoClip.h"

#include <glib-unix.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Filled only by parseCommandLine. options goes straight to AdServer::start.
struct CommandLine {
    adserver::AdServerOptions options;
    // Tried first when no --port is given; a busy one falls back to a free port.
    std::optional<std::uint16_t> preferredPort;
    // Empty means no port file is written or removed.
    std::filesystem::path portFile;
    bool help{false};
};

// Prints the problem and returns false on an unknown option, a missing value or a bad port. A
// repeated option overwrites the earlier value. --help does not end parsing, so a bad option after
// it still fails.
bool parseCommandLine(int argc, char** argv, CommandLine& commandLine)
{
    for (int index = 1; index < argc; ++index) {
        std::string_view option = argv[index];
        if (option == "--help") {
            commandLine.help = true;
            continue;
        }
        bool known = option == "--fixtures" || option == "--log" || option == "--port-file" ||
                     option == "--port" || option == "--preferred-port";
        if (!known) {
            std::fprintf(stderr, "tpc-adserver: unknown option %s (see --help)\n", argv[index]);
            return false;
        }
        if (index + 1 >= argc) {
            std::fprintf(stderr, "tpc-adserver: %s needs a value (see --help)\n", argv[index]);
            return false;
        }
        // Advancing index consumes the value, so the loop skips past it.
        std::string_view value = argv[++index];
        if (option == "--fixtures") {
            commandLine.options.fixturesFolder = value;
        } else if (option == "--log") {
            commandLine.options.logFile = value;
        } else if (option == "--port-file") {
            commandLine.portFile = value;
        } else {
            unsigned port = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            // from_chars rejects empty, signed and non-digit text. The end check rejects trailing
            // text such as "80x". "70000" parses but fails the range check.
            if (error != std::errc() || end != value.data() + value.size() || port > 65535) {
                // index now points at the value, so index - 1 is the option's name.
                std::fprintf(stderr, "tpc-adserver: %s takes a number from 0 to 65535\n", argv[index - 1]);
                return false;
            }
            if (option == "--port")
                commandLine.options.port = static_cast<std::uint16_t>(port);
            else
                commandLine.preferredPort = static_cast<std::uint16_t>(port);
        }
    }
    return true;
}

// The source stays registered; main removes both handlers itself once the loop returns.
gboolean stopRunLoop(gpointer)
{
    platform::RunLoop::main().stop();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine commandLine;
    // Usage errors exit with 2 and runtime failures with 1.
    if (!parseCommandLine(argc, argv, commandLine))
        return 2;
    if (commandLine.help) {
        std::fputs(adserver::AdServer::helpText(), stdout);
        return 0;
    }
    if (!commandLine.options.fixturesFolder.empty() &&
        !std::filesystem::is_directory(commandLine.options.fixturesFolder)) {
        std::fprintf(stderr, "tpc-adserver: no fixtures folder %s\n",
                     commandLine.options.fixturesFolder.c_str());
        return 1;
    }
    // A port file left by an earlier run must not be mistaken for this one's.
    if (!commandLine.portFile.empty() && platform::fileExists(commandLine.portFile)) {
        if (auto removed = platform::removeItem(commandLine.portFile); removed.isError()) {
            std::fprintf(stderr, "tpc-adserver: %s\n", removed.error().localizedDescription().c_str());
            return 1;
        }
    }

    // The preferred port is tried only when --port is zero or absent. If that attempt fails, its
    // error is dropped and only the second attempt's error can be reported.
    auto startServer = [&]() -> platform::ErrorOr<std::unique_ptr<adserver::AdServer>> {
        if (commandLine.options.port == 0 && commandLine.preferredPort) {
            // A copy, so commandLine.options keeps its own port for the fallback start.
            auto preferred = commandLine.options;
            preferred.port = *commandLine.preferredPort;
            if (auto server = adserver::AdServer::start(std::move(preferred)); !server.isError())
                return server;
        }
        return adserver::AdServer::start(commandLine.options);
    };
    auto server = startServer();
    if (server.isError()) {
        std::fprintf(stderr, "tpc-adserver: %s\n", server.error().localizedDescription().c_str());
        return 1;
    }
    // Before the port is announced, so no client asks for the clip before it is there.
    if (!commandLine.options.fixturesFolder.empty()) {
        // A clip failure only prints a warning; the server keeps running without it.
        if (auto clip = adserver::addGeneratedVideoClip(**server); clip.isError())
            std::fprintf(stderr, "tpc-adserver: %s\n", clip.error().localizedDescription().c_str());
    }
    if (!commandLine.portFile.empty()) {
        // Written atomically after the clip is added, so a reader polling the file never sees a
        // partial number.
        auto written =
            platform::writeFileAtomically(commandLine.portFile, std::to_string((*server)->port()) + "\n");
        if (written.isError()) {
            std::fprintf(stderr, "tpc-adserver: %s\n", written.error().localizedDescription().c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "tpc-adserver: serving %s\n", (*server)->baseURL().c_str());

    // SIGTERM and SIGINT are delivered through the main loop, so stopping happens on the loop's
    // own thread.
    guint terminate = g_unix_signal_add(SIGTERM, stopRunLoop, nullptr);
    guint interrupt = g_unix_signal_add(SIGINT, stopRunLoop, nullptr);
    // Blocks until stopRunLoop stops the loop.
    platform::RunLoop::main().run();
    g_source_remove(terminate);
    g_source_remove(interrupt);

    // What the app pinged while it ran, for whoever watches the run.
    std::fprintf(stderr, "tpc-adserver: sink hits %s\n", (*server)->sinkCountsJSON().c_str());
    // The sink counts are read before this reset destroys the server. The port file is removed
    // only after the server is gone.
    server.value().reset();
    if (commandLine.portFile.empty())
        return 0;
    // Exits with 1 if the port file cannot be removed, even after a clean run.
    if (auto removed = platform::removeItem(commandLine.portFile); removed.isError()) {
        std::fprintf(stderr, "tpc-adserver: %s\n", removed.error().localizedDescription().c_str());
        return 1;
    }
    return 0;
}
