#pragma once

#include "app/PhraseTextWarmUp.h"
#include "platform/runloop/Cancellable.h"
#include "platform/ui/Application.h"

#include <memory>

namespace app {

// The application's delegate: at launch it sets the status bar and the slide-menu options, then puts
// the home screen (in its navigation controller) and the side menu into the slide-menu container as
// the window's root. The window comes from the platform's launch. A while after the first frame it
// warms the phrases' text for the search screen. Owned by the application; main thread only.
class AppDelegate : public platform::ApplicationDelegate {
public:
    static constexpr const char* className = "AppDelegate";

    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::Dictionary& launchOptions) override;
    void setupRootController();
    ~AppDelegate() override;

private:
    void warmUpPhraseTextAfterFirstFrame();

    platform::Cancellable m_warmUpStart;
    std::unique_ptr<PhraseTextWarmUp> m_phraseTextWarmUp;
};

} // namespace app
