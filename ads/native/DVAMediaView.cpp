/*
 * Hosts whatever view a DVAMediaContentDisplaying offers, borrowing it from the content's ViewSlot
 * and returning it on change or destruction. It passes window moves to the content and takes size
 * reports back from it.
 */
#include "ads/native/DVAMediaView.h"

#include "ads/display/DVAAdView.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ImageView.h"

namespace ads {

DVAMediaView::~DVAMediaView()
{
    // The shown view goes back to its content rather than dying with this view.
    if (m_shownView)
        m_shownView->takeBack();
}

void DVAMediaView::setMediaContent(std::shared_ptr<DVAMediaContentDisplaying> mediaContent)
{
    MAIN_THREAD_ONLY();
    // The old content stops reporting here and gets its view back before the new one is taken.
    if (m_mediaContent)
        m_mediaContent->setDelegate(nullptr);
    if (m_shownView)
        m_shownView->takeBack();
    m_shownView = nullptr;
    m_mediaContent = std::move(mediaContent);
    if (!m_mediaContent)
        return;
    m_mediaContent->setDelegate(this);
    m_shownView = m_mediaContent->mediaView();
    platform::View* shown = shownView();
    if (!shown)
        return;
    // Fills the bounds and follows later size changes.
    shown->setFrame(bounds());
    shown->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                               platform::AutoresizingMask::FlexibleHeight);
    shown->setTranslatesAutoresizingMaskIntoConstraints(true);
    m_shownView->placeIn(*this);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    // Tells the new content the current window at once instead of waiting for a move.
    didMoveToWindow();
}

platform::Size DVAMediaView::intrinsicContentSize() const
{
    platform::View* shown = shownView();
    if (!shown)
        return platform::View::intrinsicContentSize();
    // The order is the placeholder image's own size, then a player's reported video size, then the
    // shown view's frame.
    if (dynamic_cast<platform::ImageView*>(shown))
        return shown->intrinsicContentSize();
    if (auto* adView = dynamic_cast<DVAAdView*>(shown)) {
        auto* video = adView->video();
        if (auto size = video ? video->videoSize() : std::nullopt)
            return *size;
    }
    return shown->frame().size;
}

void DVAMediaView::didMoveToWindow()
{
    platform::View::didMoveToWindow();
    if (m_mediaContent)
        m_mediaContent->mediaViewDidMoveToWindow(window());
}

void DVAMediaView::mediaContentDidLoadVideoWithSize(DVAMediaContentDisplaying&, const platform::Size&)
{
    // A new video size changes the intrinsic size computed from it.
    invalidateIntrinsicContentSize();
}

} // namespace ads
