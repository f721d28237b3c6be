#pragma once

#include "app/AppClasses.h"
#include "app/Configuration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RecordingAudioOutput.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextWarmUp.h"
#include "platform/ui/Window.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace app {

// The app's real bundle (storyboard, phrase file, recordings) on a 375 × 667 phone screen with no
// display and a recording audio output; with no ad server, ads never fill. Screens run in a window of
// their own. Test support (app_testsupport).
class ScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Bundle::setMainForTesting(TPC_BUNDLE_DIR);
        platform::registerPlatformUIClasses();
        registerAppClasses();
        platform::Device::current().resetForTesting();
        platform::Screen::main().resetForTesting();
        platform::Screen::main().setPortraitSize({375, 667});
        platform::AudioOutput::setDefaultOutput(m_audio);
        platform::UserDefaults::standard().removeObjectForKey("themeCell");
        auto storyboard = platform::Storyboard::named("Main");
        ASSERT_FALSE(storyboard.isError());
        m_storyboard = storyboard.releaseValue();
    }

    void TearDown() override
    {
        m_window.reset();
        platform::drainMainLoop();
        platform::AudioOutput::setDefaultOutput(nullptr);
        platform::UserDefaults::standard().removeObjectForKey("themeCell");
    }

    template<typename T> std::unique_ptr<T> instantiate(std::string_view identifier)
    {
        auto controller = m_storyboard->instantiateViewControllerWithIdentifier(identifier);
        auto* typed = dynamic_cast<T*>(controller.get());
        EXPECT_NE(typed, nullptr) << identifier;
        if (!typed)
            return nullptr;
        controller.release();
        return std::unique_ptr<T>(typed);
    }

    // Shows the controller as the root of a visible window and lays it out.
    template<typename T> T& show(std::unique_ptr<T> controller)
    {
        T& shown = *controller;
        m_window = std::make_unique<platform::Window>(platform::Screen::main().bounds());
        m_window->setRootViewController(std::move(controller));
        m_window->makeKeyAndVisible();
        settle();
        return shown;
    }

    // The home screen's navigation stack from the storyboard, shown in the window.
    platform::NavigationController& showHomeStack()
    {
        return show(instantiate<platform::NavigationController>("HomeVC"));
    }

    // Lets answers, transitions and animations finish.
    void settle()
    {
        platform::drainMainLoop();
        m_clock.advance(std::chrono::seconds(1));
        platform::drainMainLoop();
        if (m_window)
            m_window->layoutIfNeeded();
        platform::drainMainLoop();
    }

    // Whether a sample shown in the label's font holds every character of its text.
    static bool isWarmedUp(const std::vector<platform::TextWarmUp::Sample>& samples,
                           const platform::Label& label)
    {
        std::vector<std::string> characters;
        const std::string& text = label.text();
        for (const char* character = text.c_str(); *character;) {
            const char* next = g_utf8_next_char(character);
            characters.emplace_back(character, next);
            character = next;
        }
        return std::ranges::any_of(samples, [&](const platform::TextWarmUp::Sample& sample) {
            return sample.use == platform::TextWarmUp::Use::Shown && sample.font == label.font() &&
                   std::ranges::all_of(characters, [&](const std::string& character) {
                       return sample.text.find(character) != std::string::npos;
                   });
        });
    }

    // Declared first, so it outlives everything that schedules on it.
    platform::ScopedManualClock m_clock;
    std::shared_ptr<platform::Storyboard> m_storyboard;
    std::shared_ptr<platform::RecordingAudioOutput> m_audio{
        std::make_shared<platform::RecordingAudioOutput>()};
    std::unique_ptr<platform::Window> m_window;
};

} // namespace app
