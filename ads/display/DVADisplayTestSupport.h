#pragma once

// What the display library's tests share (beside the core's in-memory settings store): platform web
// views that are recording doubles the test can reach, the key window's screen and one
// content-fingerprint harvest of it. Main thread only.

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAContent.h"
#include "ads/foundation/DVAContentQueue.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAd.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebView.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace ads {

// Makes recording platform web views and remembers each one made (the views are owned elsewhere).
class DVARecordingWebViewFactory {
public:
    platform::WebView::Factory factory()
    {
        return [this](const platform::WebViewConfiguration& configuration) {
            auto view = std::make_unique<platform::RecordingWebView>(configuration);
            made.push_back(view.get());
            return std::unique_ptr<platform::WebView>(std::move(view));
        };
    }
    platform::RecordingWebView& last() { return *made.back(); }

    std::vector<platform::RecordingWebView*> made;
};

// An ad of HTML read as coming from the base address, as the slot hands it to an ad view.
inline std::shared_ptr<const DVAAd> DVAMakeHTMLAd(std::string html, std::string_view baseURL)
{
    auto ad = std::make_shared<DVAAd>();
    ad->setAdHTML(std::move(html));
    auto url = platform::URL::parse(baseURL);
    if (!url.isError())
        ad->setAdBaseURL(url.releaseValue());
    return ad;
}

// The key window's screen with a plain root controller, for tests of what the SDK reads from the
// app's screen and of what it presents over it; the application forgets the window when it goes.
class DVAKeyWindowScreen {
public:
    explicit DVAKeyWindowScreen(const platform::Rect& frame = platform::Screen::main().bounds())
        : m_window(std::make_unique<platform::Window>(frame))
    {
        platform::Application::shared().resetForTesting();
        m_window->setRootViewController(std::make_unique<platform::ViewController>());
        m_window->makeKeyAndVisible();
    }
    ~DVAKeyWindowScreen()
    {
        m_window.reset();
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
    }
    DVAKeyWindowScreen(const DVAKeyWindowScreen&) = delete;
    DVAKeyWindowScreen& operator=(const DVAKeyWindowScreen&) = delete;

    platform::ViewController& root() { return *m_window->rootViewController(); }
    platform::View& view() { return root().view(); }

private:
    std::unique_ptr<platform::Window> m_window;
};

// Runs the content fingerprint's harvest once over the key window's screen, as the SDK's timer does
// once the server allows it, and gives the content it queued: none when the pages did not answer
// within the watchdog or gave no text.
inline std::shared_ptr<DVAContent> DVAHarvestKeyWindowOnce(platform::ManualClock& clock,
                                                           std::chrono::milliseconds watchdog)
{
    auto application = DVAApplication::create();
    application->startContentHashing();
    clock.advance(std::chrono::seconds(10));
    std::shared_ptr<DVAContent> content;
    platform::spinUntil(
        [&] {
            content = application->contentQueue()->contentWithSequenceNumber(1);
            return content != nullptr;
        },
        watchdog);
    application->stopContentHashing();
    return content;
}

} // namespace ads
