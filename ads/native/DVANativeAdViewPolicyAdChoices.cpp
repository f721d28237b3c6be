/*
 * Places the bound ad's badge and overlay on the ad view. placeAdViews reads the ad's corner, then
 * either hands the badge slot to the publisher's AdChoices view or puts the badge in the ad view,
 * pinned by two constraints. On a format view it then puts the overlay in to fill the ad view and
 * brings both views to the top. takeBackAdViews has to run before the bound ad changes, because it
 * returns only slots that still hold the views this part recorded.
 */
#include "ads/native/DVANativeAdViewPolicyAdChoices.h"

#include "ads/foundation/DVAViewConstraints.h"
#include "ads/native/DVAAdChoicesView.h"
#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewSlot.h"

namespace ads {

void DVANativeAdViewPolicyAdChoices::setPublisherAdChoicesView(DVAAdChoicesView* view)
{
    m_weakAdChoicesViewFromPublisher = view;
}

void DVANativeAdViewPolicyAdChoices::forgetPublisherAdChoicesView()
{
    m_weakAdChoicesViewFromPublisher = nullptr;
    m_adChoicesContentView = nullptr;
}

void DVANativeAdViewPolicyAdChoices::takeBackAdViews()
{
    const auto& ad = m_host.nativeAd();
    if (!ad)
        return;
    // Each slot is taken back only while it still holds the view placed from it, so a slot that
    // was refilled with another view is left alone.
    if (auto* slot = ad->adChoicesContentView(); slot && slot->get() == m_adChoicesContentView.get())
        slot->takeBack();
    if (auto* slot = ad->overlayViewSlot(); slot && slot->get() == m_overlayView.get())
        slot->takeBack();
}

void DVANativeAdViewPolicyAdChoices::placeAdViews()
{
    const auto& ad = m_host.nativeAd();
    // Without an ad, the corner falls back to TopRight, which is also the field's starting value.
    m_adChoicesViewCorner = ad ? ad->attributionCorner() : TopRight;
    updateAdChoicesView();
    // On the publisher's own view only the badge is handled, because the overlay and the ordering
    // belong to format views.
    if (m_host.isAdViewOwnedByPublisher())
        return;
    updateOverlay();
    orderViews();
}

void DVANativeAdViewPolicyAdChoices::updateAdChoicesView()
{
    // The previous badge is removed before the new one is looked up, so a rebind does not leave
    // the old badge next to the new one.
    if (auto* current = m_adChoicesContentView.get(); current && current->superview())
        current->removeFromSuperview();
    m_adChoicesContentView = nullptr;
    auto* adView = m_host.adView();
    const auto& ad = m_host.nativeAd();
    auto* contentSlot = ad ? ad->adChoicesContentView() : nullptr;
    if (!adView || !contentSlot || !contentSlot->get())
        return;
    m_adChoicesContentView = contentSlot->get();
    auto* publisherView = m_weakAdChoicesViewFromPublisher.get();
    // The publisher's AdChoices view gets the slot when one is registered and either the ad view
    // belongs to the publisher or the ad allows publisher rendering; otherwise the badge goes into
    // the ad view itself.
    if (publisherView && (m_host.isAdViewOwnedByPublisher() || ad->publisherRenderAdChoicesAllowed())) {
        m_shouldAllowPublisherRenderAdChoices = true;
        publisherView->setAdChoicesContentView(contentSlot);
        return;
    }
    m_shouldAllowPublisherRenderAdChoices = false;
    contentSlot->placeIn(*adView);
    m_adChoicesContentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    constrainAdChoicesViewToCorner();
}

void DVANativeAdViewPolicyAdChoices::constrainAdChoicesViewToCorner()
{
    auto* adView = m_host.adView();
    auto* content = m_adChoicesContentView.get();
    // Constraints from an earlier placement are dropped first, so repeated calls do not pile up
    // conflicting pins.
    if (adView)
        adView->removeConstraints(m_adChoicesViewConstraints);
    m_adChoicesViewConstraints.clear();
    if (!adView || !content)
        return;
    using platform::LayoutAttribute;
    LayoutAttribute vertical = LayoutAttribute::Top;
    LayoutAttribute horizontal = LayoutAttribute::Right;
    // For example, BottomLeft gives Bottom and Left, so the badge's bottom and left edges equal
    // the ad view's. Any other value returns with the badge unpinned, after its old constraints
    // have already been removed.
    switch (m_adChoicesViewCorner) {
    case TopRight:
        break;
    case TopLeft:
        horizontal = LayoutAttribute::Left;
        break;
    case BottomRight:
        vertical = LayoutAttribute::Bottom;
        break;
    case BottomLeft:
        vertical = LayoutAttribute::Bottom;
        horizontal = LayoutAttribute::Left;
        break;
    default:
        return;
    }
    for (LayoutAttribute attribute : {vertical, horizontal}) {
        m_adChoicesViewConstraints.push_back(MUST(platform::LayoutConstraint::create(
            *content, attribute, platform::LayoutRelation::Equal, adView, attribute)));
    }
    MUST(adView->addConstraints(m_adChoicesViewConstraints));
}

platform::View* DVANativeAdViewPolicyAdChoices::findAdChoicesContentView()
{
    auto* publisherView = m_weakAdChoicesViewFromPublisher.get();
    // The search runs only on the publisher's own view, only while no badge is known, and only
    // when a publisher AdChoices view exists; otherwise the known badge, possibly null, is
    // returned.
    if (!m_host.isAdViewOwnedByPublisher() || m_adChoicesContentView || !publisherView)
        return m_adChoicesContentView.get();
    // The first attribution-view subview is taken as the badge and remembered, so later calls skip
    // the search.
    for (platform::View* subview : publisherView->subviews()) {
        if (dynamic_cast<DVANativeAdAttributionView*>(subview)) {
            m_adChoicesContentView = subview;
            break;
        }
    }
    return m_adChoicesContentView.get();
}

void DVANativeAdViewPolicyAdChoices::updateOverlay()
{
    auto* adView = m_host.adView();
    const auto& ad = m_host.nativeAd();
    auto* overlaySlot = ad ? ad->overlayViewSlot() : nullptr;
    platform::View* overlay = overlaySlot ? overlaySlot->get() : nullptr;
    // An unchanged overlay is kept in place rather than removed and added again.
    if (!adView || overlay == m_overlayView.get())
        return;
    if (auto* old = m_overlayView.get(); old && old->superview())
        old->removeFromSuperview();
    m_overlayView = overlay;
    if (!overlay)
        return;
    overlaySlot->placeIn(*adView);
    DVAConstrainViewToFillSuperview(overlay);
}

void DVANativeAdViewPolicyAdChoices::orderViews()
{
    auto* adView = m_host.adView();
    if (!adView)
        return;
    auto* overlay = m_overlayView.get();
    // A badge the publisher renders is not ordered here, and views that are no longer direct
    // subviews of the ad view are ignored.
    auto* content = m_shouldAllowPublisherRenderAdChoices ? nullptr : m_adChoicesContentView.get();
    if (overlay && overlay->superview() != adView)
        overlay = nullptr;
    if (content && content->superview() != adView)
        content = nullptr;
    auto subviews = adView->subviews();
    // Views count as ordered when the overlay is last with the badge right before it, or, with no
    // overlay, the badge is last; for example [image, badge, overlay] needs no moves.
    bool ordered = overlay
                       ? !subviews.empty() && subviews.back() == overlay &&
                             (!content || (subviews.size() >= 2 && subviews[subviews.size() - 2] == content))
                       : !content || (!subviews.empty() && subviews.back() == content);
    if (ordered)
        return;
    // The badge is brought to the front first and then the overlay, which leaves the overlay
    // top-most with the badge just under it.
    if (content)
        adView->bringSubviewToFront(*content);
    if (overlay)
        adView->bringSubviewToFront(*overlay);
}

} // namespace ads
