#include "ads/foundation/DVAPlaceholderView.h"

#include "ads/foundation/DVAApplication.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <vector>

namespace ads {

namespace {

// Placeholders in no tree: the process keeps them until they can enter a window.
std::vector<std::unique_ptr<DVAPlaceholderView>>& detachedPlaceholders()
{
    static auto* s_detached = new std::vector<std::unique_ptr<DVAPlaceholderView>>;
    return *s_detached;
}

} // namespace

DVAPlaceholderView& DVAPlaceholderView::create(const platform::Rect& frame)
{
    MAIN_THREAD_ONLY();
    auto placeholder = std::make_unique<DVAPlaceholderView>(PrivateTag{}, frame);
    auto& made = *placeholder;
    detachedPlaceholders().push_back(std::move(placeholder));
    return made;
}

DVAPlaceholderView::DVAPlaceholderView(PrivateTag, const platform::Rect& frame) : platform::View(frame)
{
    MAIN_THREAD_ONLY();
    m_keyWindowObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::WindowDidBecomeKeyNotification, nullptr,
        [weakSelf = platform::WeakPtr<DVAPlaceholderView>(this)](const platform::Notification&) {
            if (auto* self = weakSelf.get())
                self->moveToMainWindow();
        });
}

DVAPlaceholderView::~DVAPlaceholderView() = default;

void DVAPlaceholderView::moveToMainWindow()
{
    MAIN_THREAD_ONLY();
    auto* mainWindow = DVAApplication::sharedInstance().mainWindow();
    if (!mainWindow || m_isMoving)
        return;
    if (superview() == mainWindow) {
        mainWindow->sendSubviewToBack(*this);
        return;
    }
    std::unique_ptr<platform::View> owned;
    m_isMoving = true;
    if (superview()) {
        owned = removeFromSuperview();
    } else {
        auto& detached = detachedPlaceholders();
        auto found = std::find_if(detached.begin(), detached.end(),
                                  [this](const auto& placeholder) { return placeholder.get() == this; });
        if (found != detached.end()) {
            owned = std::move(*found);
            detached.erase(found);
        }
    }
    // Without an owner to take it from (whoever removed it keeps it), it stays where it is.
    if (owned)
        mainWindow->insertSubviewAt(std::move(owned), 0);
    m_isMoving = false;
}

void DVAPlaceholderView::didMoveToWindow()
{
    MAIN_THREAD_ONLY();
    if (window() || m_isMoving)
        return;
    // Not from inside the tree change that took it out: the trees are still being rearranged.
    platform::DispatchQueue::main().async([weakSelf = platform::WeakPtr<DVAPlaceholderView>(this)] {
        if (auto* self = weakSelf.get())
            self->moveToMainWindow();
    });
}

} // namespace ads
