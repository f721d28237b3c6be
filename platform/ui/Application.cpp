/*
 * Holds the process-wide application state and drives its lifecycle from host-window events:
 * launch, then active, inactive and background as focus and minimizing change, and termination on
 * close. Each transition calls the delegate first and then posts the matching notification with
 * the application as sender. It also keeps the status bar settings, a weak list of visible windows
 * with the key window, background-task handlers, and URL opening through either an injected
 * launcher or GIO's default handler. finishLaunching must come first, because host-window
 * callbacks are ignored before launch and after termination.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// The status bar strip's fixed height, used by statusBarFrame in every orientation.
constexpr double statusBarHeight = 20;

// Only these schemes can ever be opened. The comparison runs on a lowercased copy, so "HTTPS"
// matches.
constexpr std::array allowedSchemes{"http", "https", "mailto",    "tel",
                                    "sms",  "itms",  "itms-apps", "itms-appss"};

// Each character goes through unsigned char because std::tolower is undefined for negative char
// values.
std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

void post(const char* name)
{
    NotificationCenter::defaultCenter().post(name, &Application::shared());
}

// Windows without a root view controller are skipped.
void updateGuides(Window& window)
{
    if (ViewController* root = window.rootViewController())
        root->updateLayoutGuides();
}

} // namespace

ApplicationDelegate::~ApplicationDelegate() = default;

void ApplicationDelegate::setWindow(std::unique_ptr<Window> window)
{
    m_window = std::move(window);
}

// Allocated once and never deleted, so it stays usable while other static objects are destroyed.
Application& Application::shared()
{
    static Application* application = new Application;
    return *application;
}

Application::Application() = default;

Application::BackgroundTaskIdentifier
Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    MAIN_THREAD_ONLY();
    auto identifier = ++m_lastBackgroundTask;
    m_backgroundTasks.emplace(identifier, std::move(handler));
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier)
{
    MAIN_THREAD_ONLY();
    // Erasing an identifier that was never begun, or was already ended, changes nothing.
    m_backgroundTasks.erase(identifier);
}

void Application::expireBackgroundTasks()
{
    MAIN_THREAD_ONLY();
    // A handler may end its own task or begin another; only the tasks running now expire.
    auto expiring = std::exchange(m_backgroundTasks, {});
    for (auto& entry : expiring) {
        // An empty handler is skipped rather than called.
        if (entry.second)
            entry.second();
    }
}

void Application::resetForTesting()
{
    m_delegate.reset();
    m_state = ApplicationState::Inactive;
    m_launched = false;
    m_terminated = false;
    m_minimized = false;
    m_statusBarStyle = StatusBarStyle::Default;
    m_statusBarHidden = false;
    m_idleTimerDisabled = false;
    m_windows.clear();
    m_keyWindow = nullptr;
    m_openedURLs.clear();
    m_launcher = nullptr;
    m_hasHandlerForScheme = nullptr;
    m_needsDisplay = nullptr;
    m_backgroundTasks.clear();
    // The screen's orientation is shared state too, so it goes back to portrait.
    Screen::main().setInterfaceOrientation(InterfaceOrientation::Portrait);
}

void Application::setDelegate(std::unique_ptr<ApplicationDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

void Application::finishLaunching(const Dictionary& launchOptions)
{
    MAIN_THREAD_ONLY();
    // A second launch call does nothing, so the delegate never sees two launches.
    if (m_launched)
        return;
    m_launched = true;
    m_state = ApplicationState::Inactive;
    // Only the exact string "UIStatusBarStyleLightContent" selects the light style; any other
    // value keeps the default.
    if (const Value* style = Bundle::main().objectForInfoDictionaryKey("UIStatusBarStyle"))
        m_statusBarStyle = style->stringValue() == "UIStatusBarStyleLightContent"
                               ? StatusBarStyle::LightContent
                               : StatusBarStyle::Default;
    // The platform fills the delegate's window from the main storyboard before the launch callback.
    const Value* storyboardName = Bundle::main().objectForInfoDictionaryKey("UIMainStoryboardFile");
    // A window is built only when there is a delegate to hold it and the key is a string. A load
    // error is printed and launch goes on without a window.
    if (m_delegate && storyboardName && storyboardName->isString()) {
        auto storyboard = Storyboard::named(storyboardName->stringValue());
        if (storyboard.isError()) {
            std::fprintf(stderr, "Could not load the main storyboard \"%s\": %s\n",
                         storyboardName->stringValue().c_str(),
                         storyboard.error().localizedDescription().c_str());
        } else {
            auto window = std::make_unique<Window>();
            // A storyboard with no initial controller still yields an empty window.
            if (auto initial = storyboard.value()->instantiateInitialViewController())
                window->setRootViewController(std::move(initial));
            m_delegate->setWindow(std::move(window));
        }
    }
    // The delegate's launch callback runs after its window is set and before the notification.
    if (m_delegate)
        m_delegate->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
    post(ApplicationDidFinishLaunchingNotification);
}

// From Background the state passes through Inactive with the will-enter-foreground callbacks
// first. A terminated app never becomes active again.
void Application::becomeActive()
{
    if (m_state == ApplicationState::Active || m_terminated)
        return;
    if (m_state == ApplicationState::Background) {
        m_state = ApplicationState::Inactive;
        if (m_delegate)
            m_delegate->applicationWillEnterForeground(*this);
        post(ApplicationWillEnterForegroundNotification);
    }
    m_state = ApplicationState::Active;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(*this);
    post(ApplicationDidBecomeActiveNotification);
}

// The delegate and observers are told while the state still reads Active; it drops to Inactive
// only afterwards.
void Application::resignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    if (m_delegate)
        m_delegate->applicationWillResignActive(*this);
    post(ApplicationWillResignActiveNotification);
    m_state = ApplicationState::Inactive;
}

void Application::hostWindowDidChangeFocus(bool focused)
{
    MAIN_THREAD_ONLY();
    if (!m_launched || m_terminated)
        return;
    // Gaining focus while minimized does not activate; losing focus always resigns.
    if (focused && !m_minimized)
        becomeActive();
    else if (!focused)
        resignActive();
}

void Application::hostWindowDidChangeMinimized(bool minimized)
{
    MAIN_THREAD_ONLY();
    // A repeated report of the same minimized state is ignored.
    if (!m_launched || m_terminated || m_minimized == minimized)
        return;
    m_minimized = minimized;
    if (!minimized) {
        // Back on screen: foreground now, active once the window has focus again.
        if (m_state == ApplicationState::Background) {
            m_state = ApplicationState::Inactive;
            if (m_delegate)
                m_delegate->applicationWillEnterForeground(*this);
            post(ApplicationWillEnterForegroundNotification);
        }
        return;
    }
    // Minimizing resigns first when active, so observers see will-resign before
    // did-enter-background.
    resignActive();
    m_state = ApplicationState::Background;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(*this);
    post(ApplicationDidEnterBackgroundNotification);
}

void Application::hostWindowWillClose()
{
    MAIN_THREAD_ONLY();
    if (!m_launched || m_terminated)
        return;
    // When minimizing has already sent the app to the background, that step is not repeated.
    // m_terminated is set before will-terminate, so any later host callback is ignored.
    resignActive();
    if (m_state != ApplicationState::Background) {
        m_state = ApplicationState::Background;
        if (m_delegate)
            m_delegate->applicationDidEnterBackground(*this);
        post(ApplicationDidEnterBackgroundNotification);
    }
    m_terminated = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate(*this);
    post(ApplicationWillTerminateNotification);
}

// The unnamed flag is not used; the new style shows at the next redraw.
void Application::setStatusBarStyle(StatusBarStyle style, bool)
{
    if (m_statusBarStyle == style)
        return;
    m_statusBarStyle = style;
    windowsNeedDisplay();
}

void Application::setStatusBarHidden(bool hidden, bool)
{
    if (m_statusBarHidden == hidden)
        return;
    m_statusBarHidden = hidden;
    // Showing or hiding the bar changes each root controller's layout guides.
    for (Window* window : windows())
        updateGuides(*window);
    post(ApplicationDidChangeStatusBarFrameNotification);
    windowsNeedDisplay();
}

InterfaceOrientation Application::statusBarOrientation() const
{
    return Screen::main().interfaceOrientation();
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation, bool)
{
    // Unknown, or the orientation already set, changes nothing and posts nothing.
    if (orientation == InterfaceOrientation::Unknown || Screen::main().interfaceOrientation() == orientation)
        return;
    Screen::main().setInterfaceOrientation(orientation);
    // Windows follow the screen, as the platform turns them with the interface.
    for (Window* window : windows())
        window->setFrame(Screen::main().bounds());
    post(ApplicationDidChangeStatusBarOrientationNotification);
    post(ApplicationDidChangeStatusBarFrameNotification);
}

// An empty rect while hidden; otherwise a strip as wide as the current screen bounds. A width of
// 320 gives {0, 0, 320, 20}.
Rect Application::statusBarFrame() const
{
    if (m_statusBarHidden)
        return {};
    return {0, 0, Screen::main().bounds().width(), statusBarHeight};
}

unsigned Application::supportedInterfaceOrientationsForWindow(Window* window)
{
    if (m_delegate) {
        // A mask of 0 from the delegate counts as no answer, and the idiom default is used
        // instead.
        if (unsigned mask = m_delegate->applicationSupportedInterfaceOrientationsForWindow(*this, window))
            return mask;
    }
    return Device::current().userInterfaceIdiom() == UserInterfaceIdiom::Pad
               ? InterfaceOrientationMaskAll
               : InterfaceOrientationMaskAllButUpsideDown;
}

// Dead weak entries are skipped, and the lowest window level comes first. The stable sort keeps
// windows of equal level in the order they became visible.
std::vector<Window*> Application::windows() const
{
    std::vector<Window*> visible;
    for (auto& window : m_windows) {
        if (window)
            visible.push_back(window.get());
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](Window* left, Window* right) { return left->windowLevel() < right->windowLevel(); });
    return visible;
}

void Application::windowDidChangeVisibility(Window& window, bool visible)
{
    // The old entry is removed first, so a window appears once and moves to the end when shown
    // again. Destroyed windows are purged on the way.
    std::erase_if(m_windows, [&window](auto& entry) { return !entry || entry.get() == &window; });
    if (visible)
        m_windows.push_back(WeakPtr<Window>(&window));
    else if (m_keyWindow.get() == &window)
        m_keyWindow = nullptr;
    NotificationCenter::defaultCenter().post(
        visible ? WindowDidBecomeVisibleNotification : WindowDidBecomeHiddenNotification, &window);
    windowsNeedDisplay();
}

void Application::windowDidBecomeKey(Window& window)
{
    if (m_keyWindow.get() == &window)
        return;
    // The previous key window is told it resigned before the new one becomes key.
    if (Window* previous = m_keyWindow.get())
        NotificationCenter::defaultCenter().post(WindowDidResignKeyNotification, previous);
    m_keyWindow = WeakPtr<Window>(&window);
    NotificationCenter::defaultCenter().post(WindowDidBecomeKeyNotification, &window);
}

void Application::windowWillBeDestroyed(Window& window)
{
    std::erase_if(m_windows, [&window](auto& entry) { return !entry || entry.get() == &window; });
    if (m_keyWindow.get() == &window)
        m_keyWindow = nullptr;
    windowsNeedDisplay();
}

void Application::setIdleTimerDisabled(bool disabled)
{
    MAIN_THREAD_ONLY();
    if (m_idleTimerDisabled == disabled)
        return;
    m_idleTimerDisabled = disabled;
    // With no host the flag is still recorded, but nothing is inhibited.
    if (auto* host = WindowHost::current())
        host->setIdleInhibited(disabled);
}

void Application::windowsNeedDisplay()
{
    if (m_needsDisplay)
        m_needsDisplay();
}

bool Application::canOpenURL(const URL& url) const
{
    std::string scheme = lowercased(url.scheme());
    if (std::find(allowedSchemes.begin(), allowedSchemes.end(), scheme) == allowedSchemes.end())
        return false;
    // With an injected launcher the optional scheme check decides; without a check every listed
    // scheme counts as openable.
    if (m_launcher)
        return !m_hasHandlerForScheme || m_hasHandlerForScheme(scheme);
    // A scheme nobody handles opens nothing, so it is not reported as opened.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    // The returned app info holds a reference, which is released once its existence is known.
    if (!handler)
        return false;
    g_object_unref(handler);
    return true;
}

bool Application::canOpenURLWithOptions(const URL& url, const Dictionary& options) const
{
    const Value* universalLinksOnly = options.get(OpenURLOptionUniversalLinksOnly);
    // Universal-links-only is never satisfied here, so such requests always fail.
    if (universalLinksOnly && universalLinksOnly->boolValue())
        return false;
    return canOpenURL(url);
}

bool Application::launch(const std::string& url)
{
    // The URL is recorded before launching, even when the launch then fails.
    m_openedURLs.push_back(url);
    if (m_launcher)
        return m_launcher(url);
    // The desktop's handler for the scheme; a URI is handed over as data, never through a shell.
    GError* error = nullptr;
    // The return value decides the result; an error is only printed and freed.
    bool launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) {
        std::fprintf(stderr, "Could not open %s: %s\n", url.c_str(), error->message);
        g_error_free(error);
    }
    return launched;
}

bool Application::openURL(const URL& url)
{
    MAIN_THREAD_ONLY();
    if (!canOpenURL(url)) {
        std::fprintf(stderr, "Nothing here opens a URL with the scheme \"%s\"\n", url.scheme().c_str());
        return false;
    }
    return launch(url.absoluteString());
}

void Application::openURL(const URL& url, const Dictionary& options, std::function<void(bool)> completion)
{
    MAIN_THREAD_ONLY();
    // openURL runs only when the options allow it. The completion is queued on the main run loop
    // with zero delay, so it never runs inside this call.
    bool opened = canOpenURLWithOptions(url, options) && openURL(url);
    if (!completion)
        return;
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                      [completion = std::move(completion), opened] { completion(opened); });
}

} // namespace platform
