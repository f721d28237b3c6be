/*
 * Answers main-thread questions about the app's windows and opens URLs for it. mainWindow picks
 * the key window, or the delegate's window when none is key; topViewController then follows the
 * presentation chain down from that window. A single placeholder view is made lazily and kept in a
 * process-wide record until tests reset it. supportsOrientations answers from any thread using a
 * mask cached under m_ivarLockQueue and refreshed on the main thread. URL calls take the
 * options-and-completion form of the platform API on OS 10 and later, and the plain form before
 * that.
 */
#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAForcedAdOrientationProvider.h"
#include "ads/foundation/DVAPlaceholderView.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ads {

// Returns null only when no window is key and there is no delegate; a delegate without a window
// also yields null.
platform::Window* DVAApplication::mainWindow() const
{
    MAIN_THREAD_ONLY();
    auto& application = platform::Application::shared();
    if (auto* keyWindow = application.keyWindow())
        return keyWindow;
    auto* delegate = application.delegate();
    return delegate ? delegate->window() : nullptr;
}

namespace {

// The last controller presented over the window's root, or the root itself.
platform::ViewController* topPresentedController(platform::Window* window)
{
    // A null window or a window with no root yields null, so callers need not check the window
    // themselves.
    auto* controller = window ? window->rootViewController() : nullptr;
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

} // namespace

platform::ViewController* DVAApplication::topViewController() const
{
    MAIN_THREAD_ONLY();
    return topPresentedController(mainWindow());
}

// Walks from keyWindow rather than mainWindow, so when no window is key the status bar decides
// even if the delegate has a window.
int64_t DVAApplication::topViewControllerOrientation() const
{
    MAIN_THREAD_ONLY();
    auto& application = platform::Application::shared();
    auto* controller = topPresentedController(application.keyWindow());
    if (auto* ad = dynamic_cast<const DVAForcedAdOrientationProvider*>(controller)) {
        // A forced value of 0 means no forcing and falls through to the status bar; for example,
        // forced 3 returns 3, and forced 0 returns the status bar orientation.
        if (int64_t forced = ad->forcedAdOrientation())
            return forced;
    }
    return static_cast<int64_t>(application.statusBarOrientation());
}

namespace {

// view is weak, so if the placeholder is destroyed elsewhere, the next placeholderView call makes
// a new one.
struct ProcessPlaceholder {
    platform::WeakPtr<platform::View> view;
    // Never shown, so never key: the process keeps it.
    std::unique_ptr<platform::Window> hiddenWindow;
};

ProcessPlaceholder& processPlaceholder()
{
    // Allocated on the heap and never deleted, so the record outlives static destruction.
    static auto* s_placeholder = new ProcessPlaceholder;
    return *s_placeholder;
}

} // namespace

platform::View& DVAApplication::placeholderView()
{
    MAIN_THREAD_ONLY();
    auto& process = processPlaceholder();
    if (auto* placeholder = process.view.get())
        return *placeholder;
    // This setting selects a hidden window that the record owns instead of a view added to the
    // main window.
    if (DVASettingsBool("dvas:hidden_placeholder_window:enabled", false)) {
        process.hiddenWindow = std::make_unique<platform::Window>();
        process.view = process.hiddenWindow.get();
        return *process.hiddenWindow;
    }
    // A 1x1 rect at (-1,-1) sits just outside the top-left corner; clipping and alpha 0.01 keep it
    // barely drawn while it stays in the main window's view hierarchy.
    auto& placeholder = DVAPlaceholderView::create(platform::Rect(-1, -1, 1, 1));
    placeholder.setClipsToBounds(true);
    placeholder.setAlpha(0.01);
    placeholder.moveToMainWindow();
    process.view = &placeholder;
    return placeholder;
}

void DVAApplication::resetPlaceholderViewForTesting()
{
    MAIN_THREAD_ONLY();
    auto& process = processPlaceholder();
    // Only the view form is detached from a superview; the hidden window is released by the reset
    // below.
    if (auto* placeholder = process.view.get(); placeholder && placeholder != process.hiddenWindow.get())
        (void)placeholder->removeFromSuperview();
    process.view = nullptr;
    process.hiddenWindow.reset();
}

uint32_t DVAApplication::mainWindowSupportedInterfaceOrientations() const
{
    MAIN_THREAD_ONLY();
    auto& application = platform::Application::shared();
    auto* window = mainWindow();
    // The delegate's mask is used only outside split screen and only when it is nonzero; otherwise
    // the application's mask for the window applies. With the test delegate's 24, the result is
    // 24.
    if (auto* delegate = application.delegate(); delegate && !isSplitScreenEnabled()) {
        if (unsigned mask = delegate->applicationSupportedInterfaceOrientationsForWindow(application, window))
            return mask;
    }
    return application.supportedInterfaceOrientationsForWindow(window);
}

bool DVAApplication::supportsOrientations(uint32_t mask)
{
    // Refreshes the cache on the main thread. The weak capture means a queued refresh neither
    // keeps the object alive nor runs after it is gone.
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        uint32_t current = self->mainWindowSupportedInterfaceOrientations();
        self->m_ivarLockQueue->async([self, current] {
            ON_QUEUE(*self->m_ivarLockQueue);
            self->m_mainWindowSupportedInterfaceOrientations = current;
        });
    });
    // If the refresh has not reached the queue before this read, the answer comes from the
    // previous refresh.
    uint32_t cached = 0;
    m_ivarLockQueue->sync([&] {
        ON_QUEUE(*m_ivarLockQueue);
        cached = m_mainWindowSupportedInterfaceOrientations;
    });
    // Any shared bit counts: cached 24 with mask 8 gives 8, which is true; with mask 6 it gives 0,
    // which is false.
    return (cached & mask) != 0;
}

void DVAApplication::openURL(const platform::URL& url)
{
    MAIN_THREAD_ONLY();
    auto& application = platform::Application::shared();
    if (DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(10, 0, 0))
        application.openURL(url, {}, nullptr);
    else
        application.openURL(url);
}

namespace {

// A strict link is an http or https one with the flag set: it may open only as a universal link.
bool isStrictUniversalLink(const platform::URL& url, bool strictUniversalLink)
{
    // With the flag unset, or with a scheme other than http or https, the link opens normally.
    return strictUniversalLink && (DVAURLHasScheme(url, "http") || DVAURLHasScheme(url, "https"));
}

platform::Dictionary openURLOptions(bool strict)
{
    platform::Dictionary options;
    if (!strict)
        return options;
    // A string setting can override the option key's name; an absent or non-string value falls
    // back to the platform constant. The key's value is always true.
    auto name = DVASettingsObject("strict_universal_links_option_name");
    options.set(name && name->isString()
                    ? *name->asString()
                    : std::string(platform::Application::OpenURLOptionUniversalLinksOnly),
                true);
    return options;
}

} // namespace

bool DVAApplication::canOpenURLStrictUniversalLink(const platform::URL& url, bool strictUniversalLink) const
{
    MAIN_THREAD_ONLY();
    bool strict = isStrictUniversalLink(url, strictUniversalLink);
    auto& application = platform::Application::shared();
    if (DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(10, 0, 0))
        return application.canOpenURLWithOptions(url, openURLOptions(strict));
    // The older API has no universal-links-only option, so a strict link is reported as
    // unopenable.
    return !strict && application.canOpenURL(url);
}

void DVAApplication::openURLStrictUniversalLink(const platform::URL& url, bool strictUniversalLink,
                                                std::function<void(bool success)> completion)
{
    MAIN_THREAD_ONLY();
    bool strict = isStrictUniversalLink(url, strictUniversalLink);
    auto& application = platform::Application::shared();
    if (DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(10, 0, 0)) {
        application.openURL(url, openURLOptions(strict), std::move(completion));
        return;
    }
    // Posted to the main queue so the completion runs later, as it does on the newer path. A
    // strict link reports false without trying to open.
    platform::DispatchQueue::main().async([url, strict, completion = std::move(completion)] {
        bool opened = !strict && platform::Application::shared().openURL(url);
        if (completion)
            completion(opened);
    });
}

} // namespace ads
