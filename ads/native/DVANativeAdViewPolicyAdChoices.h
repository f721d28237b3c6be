#pragma once

// Where a native ad view policy puts its ad's own views: the AdChoices badge, pinned to the corner the
// ad asks for or placed inside the publisher's AdChoices view when the publisher renders AdChoices,
// and the overlay, over the whole ad view. Both stay on top of the ad view's other subviews, the
// overlay above the badge. Views the ad lends go back to it when another ad is bound.
//
// Made and owned by its policy (through the policy's parts host), which it asks for the ad view and the
// bound ad. Holds the views it places weakly. Main thread only.

#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class LayoutConstraint;
class View;
} // namespace platform

namespace ads {

class DVAAdChoicesView;
class DVANativeAd;

// What the AdChoices placement needs of its policy.
class DVANativeAdViewPolicyAdChoicesHost {
public:
    virtual platform::View* adView() const = 0;
    virtual const std::shared_ptr<DVANativeAd>& nativeAd() const = 0;
    // The publisher's own view always shows the badge in the publisher's AdChoices view.
    virtual bool isAdViewOwnedByPublisher() const = 0;

protected:
    ~DVANativeAdViewPolicyAdChoicesHost() = default;
};

class DVANativeAdViewPolicyAdChoices {
public:
    enum Corner : int64_t { TopRight = 0, TopLeft = 1, BottomRight = 2, BottomLeft = 3 };

    explicit DVANativeAdViewPolicyAdChoices(DVANativeAdViewPolicyAdChoicesHost& host) : m_host(host) {}
    DVANativeAdViewPolicyAdChoices(const DVANativeAdViewPolicyAdChoices&) = delete;
    DVANativeAdViewPolicyAdChoices& operator=(const DVANativeAdViewPolicyAdChoices&) = delete;

    int64_t adChoicesViewCorner() const { return m_adChoicesViewCorner; }
    bool shouldAllowPublisherRenderAdChoices() const { return m_shouldAllowPublisherRenderAdChoices; }
    platform::View* adChoicesContentView() const { return m_adChoicesContentView.get(); }
    platform::View* overlayView() const { return m_overlayView.get(); }

    // The asset view the publisher registered under an AdChoices id; forgetting it forgets the badge too.
    void setPublisherAdChoicesView(DVAAdChoicesView* view);
    void forgetPublisherAdChoicesView();

    // The bound ad is about to change: the badge and the overlay it lent go back to it.
    void takeBackAdViews();
    // Places the newly bound ad's badge and, on a format view, its overlay.
    void placeAdViews();
    // Keeps the overlay top-most and, unless the publisher renders it, the badge right under it.
    void orderViews();
    // The badge; on the publisher's own view, found inside the publisher's AdChoices view the first
    // time it is asked for, since the publisher may have placed it there itself.
    platform::View* findAdChoicesContentView();

private:
    void updateAdChoicesView();
    void constrainAdChoicesViewToCorner();
    void updateOverlay();

    DVANativeAdViewPolicyAdChoicesHost& m_host;
    platform::WeakPtr<platform::View> m_adChoicesContentView;
    platform::WeakPtr<DVAAdChoicesView> m_weakAdChoicesViewFromPublisher;
    platform::WeakPtr<platform::View> m_overlayView;
    int64_t m_adChoicesViewCorner{TopRight};
    std::vector<std::shared_ptr<platform::LayoutConstraint>> m_adChoicesViewConstraints;
    bool m_shouldAllowPublisherRenderAdChoices{false};
};

} // namespace ads
