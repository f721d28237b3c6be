// What a benchmark of ads shown in an app window on WebKitGTK runs against: a window host on the display
// with the WebKitGTK module loaded, the SDK's benchmark environment with the SDK started against its
// loopback ad server, and an app window with the given root controller, shown and mapped. A benchmark
// without a display, the module or the server is skipped. Main thread only.
#pragma once

#include "ads/sdk/DVASDK.h"
#include "bench/MainLoopSlices.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/EngineModules.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace bench {

class SDKWindowBenchmarkEnvironment {
public:
    SDKWindowBenchmarkEnvironment(benchmark::State& state, const std::string& title,
                                  std::unique_ptr<platform::ViewController> rootViewController)
        : m_host(platform::WindowHost::create(title))
    {
        if (!m_host) {
            state.SkipWithError("no display");
            return;
        }
        if (platform::loadWebKitEngine().isError()) {
            state.SkipWithError("no WebKitGTK module");
            return;
        }
        m_environment = std::make_unique<SDKBenchmarkEnvironment>(state);
        if (!m_environment->server())
            return;
        ads::startSDK({.adServer = m_environment->server()->baseURL()});
        m_window = std::make_unique<platform::Window>();
        m_window->setRootViewController(std::move(rootViewController));
        m_window->makeKeyAndVisible();
        m_host->present();
        measureMainLoopSlices([&] { return m_host->isMapped(); });
    }
    ~SDKWindowBenchmarkEnvironment()
    {
        m_host.reset();
        platform::drainMainLoop();
    }
    SDKWindowBenchmarkEnvironment(const SDKWindowBenchmarkEnvironment&) = delete;
    SDKWindowBenchmarkEnvironment& operator=(const SDKWindowBenchmarkEnvironment&) = delete;

    // False when the benchmark was skipped; nothing below may be used then.
    bool isReady() const { return m_window != nullptr; }

    adserver::AdServer& server() const { return *m_environment->server(); }
    platform::ViewController& rootViewController() const { return *m_window->rootViewController(); }
    // Where the app's web views, and the peers', are put.
    GtkWidget* layer() const { return m_host->overlayLayer(); }
    platform::WindowHost& host() const { return *m_host; }

private:
    std::unique_ptr<platform::WindowHost> m_host;
    std::unique_ptr<SDKBenchmarkEnvironment> m_environment;
    std::unique_ptr<platform::Window> m_window;
};

} // namespace bench
