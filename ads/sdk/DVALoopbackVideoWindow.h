#pragma once

// Where the SDK's video display tests start from: the SDK started against the loopback ad server, which
// serves a generated clip as well; the app's window on the test's display; the sound going to a
// recording output at a device's pace. Test support; main thread only; needs DISPLAY.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/sdk/DVASDK.h"
#include "platform/media/RecordingAudioOutput.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "tools/adserver/AdServer.h"
#include "tools/adserver/GeneratedVideoClip.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVALoopbackVideoWindow {
public:
    // A fatal failure of the running test when there is no display or the server does not start.
    void start(const std::string& title)
    {
        platform::Application::shared().resetForTesting();
        platform::Screen::main().resetForTesting();
        host = platform::WindowHost::create(title);
        ASSERT_NE(host, nullptr) << "the display test needs DISPLAY";
        platform::AudioOutput::setDefaultOutput(sound);
        auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        ASSERT_FALSE(started.isError());
        server = started.releaseValue();
        ASSERT_FALSE(adserver::addGeneratedVideoClip(*server).isError());
        startSDK({.adServer = server->baseURL()});
        window.emplace();
        window->setRootViewController(std::make_unique<platform::ViewController>());
        window->makeKeyAndVisible();
        host->present();
        ASSERT_TRUE(platform::spinUntil([&] { return host->isMapped(); }));
    }
    ~DVALoopbackVideoWindow()
    {
        window.reset();
        platform::drainMainLoop();
        platform::AudioOutput::setDefaultOutput(nullptr);
        host.reset();
        platform::drainMainLoop();
    }

    platform::ViewController& screen() { return *window->rootViewController(); }

    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    std::shared_ptr<platform::RecordingAudioOutput> sound =
        std::make_shared<platform::RecordingAudioOutput>(platform::RecordingAudioOutput::Pace::RealTime);
    std::unique_ptr<platform::WindowHost> host;
    std::unique_ptr<adserver::AdServer> server;
    std::optional<platform::Window> window;
};

} // namespace ads
