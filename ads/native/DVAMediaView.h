#pragma once

// The public view a publisher puts a native ad's media in: it shows its media content's view (the
// placeholder image before the video has loaded, the video's web view after), filling it, and sizes
// itself to the video. A publisher sets the media content again once the video has loaded to show it.
//
// A plain view owned by its superview; it holds its media content strongly. Main thread only.

#include "ads/native/DVAMediaContent.h"
#include "platform/ui/View.h"

#include <memory>

namespace ads {

class DVAMediaView : public platform::View, public DVAMediaContentDelegate {
public:
    using platform::View::View;
    ~DVAMediaView() override;

    std::string_view className() const override { return "DVAMediaView"; }

    const std::shared_ptr<DVAMediaContentDisplaying>& mediaContent() const { return m_mediaContent; }
    void setMediaContent(std::shared_ptr<DVAMediaContentDisplaying> mediaContent);
    // The view shown inside; null when the content has none.
    platform::View* shownView() const { return m_shownView ? m_shownView->get() : nullptr; }

    // The image's size for a placeholder; the video's size once a player reports one; else the shown
    // view's size.
    platform::Size intrinsicContentSize() const override;
    void didMoveToWindow() override;

    // DVAMediaContentDelegate.
    void mediaContentDidLoadVideoWithSize(DVAMediaContentDisplaying&, const platform::Size&) override;

private:
    std::shared_ptr<DVAMediaContentDisplaying> m_mediaContent;
    // The content's own place for the view shown; valid while the content is held.
    platform::ViewSlot* m_shownView{nullptr};
};

} // namespace ads
