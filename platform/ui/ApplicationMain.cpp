/*
 * Starts the process as an application: command-line arguments become launch options, the delegate
 * is made by class name and installed, the application launches, and the main run loop runs until
 * the window host closes, a script finishes or the first frame is drawn. The answer is the exit
 * status: 0 for success, 1 for a missing delegate class or a failed script, 2 for bad arguments or
 * a script that will not load.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ScriptDriver.h"
#include "platform/ui/WindowHost.h"

#include <cstdio>

namespace platform {

int applicationMain(int argc, char** argv, std::string_view delegateClassName)
{
    // argv[0] is the program's path, not an option, so it is skipped; with argc 0 the range is
    // empty rather than reading past argv.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto options = LaunchOptions::parse(arguments);
    if (options.isError()) {
        std::fprintf(stderr, "%s\n", options.error().localizedDescription().c_str());
        return 2;
    }
    options->apply();
    registerPlatformUIClasses();

    Application& application = Application::shared();
    // Null when no class of that name is registered, which ends the process before anything
    // launches.
    auto delegate = ClassRegistry::shared().create<ApplicationDelegate>(delegateClassName);
    if (!delegate) {
        std::fprintf(stderr, "No application delegate class \"%s\" is registered\n",
                     std::string(delegateClassName).c_str());
        return 1;
    }
    application.setDelegate(std::move(delegate));

    std::unique_ptr<WindowHost> host;
    if (!options->headless) {
        // The host is named after the executable's file name, or "application" when argv is empty.
        host =
            WindowHost::create(argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "application");
        // A null host means no display; the process carries on headless instead of failing.
        if (!host)
            std::fprintf(stderr, "No display: running headless\n");
    }

    int status = 0;
    // Launching before present() means the storyboard window exists and the delegate's launch
    // callback has run before the host shows anything.
    application.finishLaunching();
    if (host) {
        // Closing the window only stops the loop; run() then returns and hostWindowWillClose()
        // below delivers the closing callbacks.
        host->setCloseHandler([] { RunLoop::main().stop(); });
        host->present();
    } else {
        // With no window manager to give focus, the application is active once it has launched.
        application.hostWindowDidChangeFocus(true);
    }

    if (options->exitAfterFirstFrame)
        ScreenRenderer::stopRunLoopAfterNextFrame();

    std::unique_ptr<ScriptDriver> driver;
    if (options->scriptPath) {
        auto loaded =
            ScriptDriver::load(*options->scriptPath, options->snapshotDirectory.value_or("."), host.get());
        if (loaded.isError()) {
            std::fprintf(stderr, "Script %s: %s\n", options->scriptPath->c_str(),
                         loaded.error().localizedDescription().c_str());
            return 2;
        }
        driver = loaded.releaseValue();
        // The captured reference to status is valid because the loop, and so any call of this
        // handler, ends before applicationMain returns.
        driver->start([&status](bool success) {
            status = success ? 0 : 1;
            RunLoop::main().stop();
        });
    }

    RunLoop::main().run();
    // Reached however the loop stopped, so the delegate gets its closing callbacks on a window
    // close, a finished script or a first-frame exit alike.
    application.hostWindowWillClose();
    return status;
}

} // namespace platform
