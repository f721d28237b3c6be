// The running application: its delegate and life cycle, its windows and key window, the status
// bar's state and opening URLs. One shared instance; applicationMain() makes the delegate through the
// class registry, loads the main storyboard named in the bundle's Info.plist ("UIMainStoryboardFile")
// into a window for the delegate before its launch callback, and runs the main loop with the window
// host. The host reports focus, minimising and closing, which become the delegate's callbacks and
// the "UIApplication…Notification" notifications, in the platform's order. Main thread only.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Device.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Application;
class Window;

enum class ApplicationState {
    Active = 0,
    Inactive = 1,
    Background = 2,
};

enum class StatusBarStyle {
    Default = 0,
    LightContent = 1,
};

// The platform's bit for each orientation (1 << orientation); "all but upside down" is 26.
enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1 << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    InterfaceOrientationMaskLandscapeRight = 1 << 3,
    InterfaceOrientationMaskLandscapeLeft = 1 << 4,
    InterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    InterfaceOrientationMaskAll = 30,
    InterfaceOrientationMaskAllButUpsideDown = 26,
};

inline constexpr const char* ApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* ApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* ApplicationDidChangeStatusBarFrameNotification =
    "UIApplicationDidChangeStatusBarFrameNotification";
inline constexpr const char* WindowDidBecomeKeyNotification = "UIWindowDidBecomeKeyNotification";
inline constexpr const char* WindowDidResignKeyNotification = "UIWindowDidResignKeyNotification";
inline constexpr const char* WindowDidBecomeVisibleNotification = "UIWindowDidBecomeVisibleNotification";
inline constexpr const char* WindowDidBecomeHiddenNotification = "UIWindowDidBecomeHiddenNotification";

// The application's delegate. Every callback's default does nothing (the launch one answers true);
// the delegate's `window` property holds the window the launch made from the main storyboard.
class ApplicationDelegate : public Weakable {
public:
    virtual ~ApplicationDelegate();

    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const Dictionary& /*launchOptions*/)
    {
        return true;
    }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    // 0: not answered, the application's own mask applies.
    virtual unsigned applicationSupportedInterfaceOrientationsForWindow(Application&, Window*) { return 0; }

    Window* window() const { return m_window.get(); }
    void setWindow(std::unique_ptr<Window>);

private:
    std::unique_ptr<Window> m_window;
};

class Application {
public:
    static Application& shared();

    ApplicationDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(std::unique_ptr<ApplicationDelegate>);

    // Makes the window from the bundle's main storyboard (when Info.plist names one) for the
    // delegate, calls its launch callback, posts the launch notification; the application is then
    // inactive until the host reports focus (a headless host reports it at once).
    void finishLaunching(const Dictionary& launchOptions = {});
    bool isLaunched() const { return m_launched; }

    ApplicationState applicationState() const { return m_state; }
    // From the window host.
    void hostWindowDidChangeFocus(bool focused);
    void hostWindowDidChangeMinimized(bool minimized);
    void hostWindowWillClose();

    // Status bar: state only (the window host draws a strip in the style).
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    InterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(InterfaceOrientation, bool animated = false);
    // 20 points at the top of the screen while shown, else empty.
    Rect statusBarFrame() const;
    double statusBarOrientationAnimationDuration() const { return 0.3; }
    unsigned supportedInterfaceOrientationsForWindow(Window*);
    // Whether the screen may not dim and lock while nobody touches it: while set, the window host asks
    // the desktop not to go idle. Without a window host (headless) it is state only.
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);

    // Visible windows, back to front: by level, and within a level in the order they were shown.
    std::vector<Window*> windows() const;
    Window* keyWindow() const { return m_keyWindow.get(); }

    // Opening URLs in other applications. Only the allowed schemes open (http, https, mailto, tel,
    // sms, itms-apps, itms-appss, itms), and only when the desktop has an application for the scheme;
    // others answer false. No application here claims web addresses as its own, so with the option
    // OpenURLOptionUniversalLinksOnly set nothing opens. The old call answers at once; the new one
    // answers through the completion from the run loop. Every launch is recorded.
    static constexpr const char* OpenURLOptionUniversalLinksOnly =
        "UIApplicationOpenURLOptionUniversalLinksOnly";
    bool canOpenURL(const URL&) const;
    // Whether the newer call would open the URL with these options.
    bool canOpenURLWithOptions(const URL&, const Dictionary& options) const;
    bool openURL(const URL&);
    void openURL(const URL&, const Dictionary& options, std::function<void(bool success)> completion);
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    // Tests replace the desktop (GIO's handlers): the launcher records instead of launching, and the
    // query names the schemes the desktop has an application for (every scheme when not given).
    using URLLauncher = std::function<bool(const std::string& url)>;
    using SchemeHandlerQuery = std::function<bool(const std::string& scheme)>;
    void setURLLauncherForTesting(URLLauncher launcher, SchemeHandlerQuery hasHandler = nullptr)
    {
        m_launcher = std::move(launcher);
        m_hasHandlerForScheme = std::move(hasHandler);
    }

    // Background tasks: work that asks for time to finish once the application leaves the foreground.
    // A desktop process is not suspended, so a task lasts until its owner ends it; the system's
    // deadline comes only through expireBackgroundTasks(), which runs every running task's expiration
    // handler and ends the task. Identifiers count up from 1.
    using BackgroundTaskIdentifier = std::uint64_t;
    static constexpr BackgroundTaskIdentifier invalidBackgroundTask = 0;
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    // Nothing for an identifier that is invalid or already ended.
    void endBackgroundTask(BackgroundTaskIdentifier);
    size_t backgroundTaskCount() const { return m_backgroundTasks.size(); }
    void expireBackgroundTasks();

    // Window bookkeeping, from Window.
    void windowDidChangeVisibility(Window&, bool visible);
    void windowDidBecomeKey(Window&);
    void windowWillBeDestroyed(Window&);
    // Asked by the window host to redraw the windows.
    void setNeedsDisplayHandler(std::function<void()> handler) { m_needsDisplay = std::move(handler); }
    void windowsNeedDisplay();

    void resetForTesting();

private:
    Application();
    void becomeActive();
    void resignActive();
    bool launch(const std::string& url);

    std::unique_ptr<ApplicationDelegate> m_delegate;
    ApplicationState m_state{ApplicationState::Inactive};
    bool m_launched{false};
    bool m_terminated{false};
    bool m_minimized{false};
    StatusBarStyle m_statusBarStyle{StatusBarStyle::Default};
    bool m_statusBarHidden{false};
    bool m_idleTimerDisabled{false};
    std::vector<WeakPtr<Window>> m_windows;
    WeakPtr<Window> m_keyWindow;
    std::vector<std::string> m_openedURLs;
    URLLauncher m_launcher;
    SchemeHandlerQuery m_hasHandlerForScheme;
    std::function<void()> m_needsDisplay;
    std::map<BackgroundTaskIdentifier, std::function<void()>> m_backgroundTasks;
    BackgroundTaskIdentifier m_lastBackgroundTask{invalidBackgroundTask};
};

// Runs the application: parses the launch options (LaunchOptions), registers the platform's view
// and controller classes, makes the delegate by class name through the class registry, launches,
// and runs the main loop with the window host (or headless, or driven by a script) until the
// window closes or the script ends. Answers the process's exit status.
int applicationMain(int argc, char** argv, std::string_view delegateClassName);

} // namespace platform
