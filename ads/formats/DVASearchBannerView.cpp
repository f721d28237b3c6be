/*
 * Builds a banner that, only for the fluid size, creates a DVADynamicHeightSearchBannerView child
 * at construction. Loads and the ad unit ID are routed to that child, and its delegate answers
 * return through this class to the banner's own delegate and ad size delegate. A banner of any
 * other size keeps every base-class path, because whether m_dynamicHeightAdView is null is the
 * only switch between the two modes. The child is held by raw pointer because addSubview takes
 * ownership of the unique_ptr and hands back a reference. Loads and frame changes must run on the
 * main thread.
 */
#include "ads/formats/DVASearchBannerView.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/runloop/MainThread.h"

namespace ads {

DVASearchBannerView::DVASearchBannerView(const DVAAdSize& adSize) : DVABannerView(adSize)
{
    // Any size that DVAAdSizesAreEqual does not match to kDVAAdSizeFluid leaves
    // m_dynamicHeightAdView null, so every override below falls through to the base class.
    if (!DVAAdSizesAreEqual(adSize, kDVAAdSizeFluid))
        return;
    // The banner's own slot stays idle: every load goes to the search ad.
    auto searchAd = std::make_unique<DVADynamicHeightSearchBannerView>(
        platform::Rect{0, 0, bounds().width(), bounds().height()});
    // The child starts at the banner's bounds and stretches with its width; its height comes later
    // from the size the page reports.
    searchAd->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth);
    // The banner listens to the child so that the child's answers can be passed on under the
    // banner's own identity.
    searchAd->setDelegate(this);
    m_dynamicHeightAdView = &addSubview(std::move(searchAd));
}

DVASearchBannerView::DVASearchBannerView(const DVAAdSize& adSize, const platform::Point& origin)
    : DVASearchBannerView(adSize)
{
    // The one-argument constructor has already run, so the search ad exists here and this setFrame
    // takes the fluid path whenever it should.
    setFrame({origin, frame().size});
}

void DVASearchBannerView::loadRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    // While a search ad exists, the base slot never receives a request.
    if (m_dynamicHeightAdView)
        m_dynamicHeightAdView->loadRequest(request);
    else
        DVABannerView::loadRequest(request);
}

void DVASearchBannerView::setFrame(const platform::Rect& frame)
{
    MAIN_THREAD_ONLY();
    if (!m_dynamicHeightAdView) {
        // A fixed banner keeps the base class's size handling.
        DVABannerView::setFrame(frame);
        return;
    }
    // The banner's size rules would turn the frame into a fluid ad size of the slot's; here the
    // publisher sizes the banner to the height the search ad asked for.
    View::setFrame(frame);
    // For example, a frame of {0,0,0,150} hides the search ad, and a later {0,0,320,150} shows it
    // again.
    m_dynamicHeightAdView->setHidden(frame.width() == 0 || frame.height() == 0);
}

void DVASearchBannerView::setAdUnitID(std::string adUnitID)
{
    // The base keeps its own copy of the ID, because the by-value argument is moved into the child
    // only after this call.
    DVABannerView::setAdUnitID(adUnitID);
    if (m_dynamicHeightAdView)
        m_dynamicHeightAdView->setAdUnitID(std::move(adUnitID));
}

void DVASearchBannerView::bannerViewDidReceiveAd(DVADynamicHeightSearchBannerView&)
{
    if (auto* delegate = this->delegate())
        delegate->adViewDidReceiveAd(*this);
}

void DVASearchBannerView::bannerViewDidUpdateDesiredContentSize(DVADynamicHeightSearchBannerView& searchAd,
                                                                const platform::Size& size)
{
    // The child is resized, keeping its origin at the banner's corner, before the size delegate
    // hears the new size.
    searchAd.setFrame({{0, 0}, size});
    // For a reported 320x150 the delegate gets a 320x150 ad size made by DVAMakeAdSizeFromCGSize.
    if (auto* delegate = adSizeDelegate())
        delegate->adViewWillChangeAdSizeTo(*this, DVAMakeAdSizeFromCGSize(size));
}

void DVASearchBannerView::bannerViewDidFailToReceiveAdWithError(DVADynamicHeightSearchBannerView&,
                                                                const platform::Error& error)
{
    // The platform error is converted by DVARequestErrorFromError before the banner delegate sees
    // it.
    if (auto* delegate = this->delegate())
        delegate->adViewDidFailToReceiveAdWithError(*this, DVARequestErrorFromError(error));
}

void DVASearchBannerView::bannerViewDidReceiveLandingPageURL(DVADynamicHeightSearchBannerView&,
                                                             const platform::URL& url)
{
    // The user leaves the app only when something opened the page.
    DVAApplication::sharedInstance().openURLStrictUniversalLink(
        url, false, [weakSelf = platform::WeakPtr<DVASearchBannerView>(this)](bool opened) {
            // The banner may be gone by the time the open completes, so the weak pointer is
            // checked first; nothing is reported when the banner or its delegate is null.
            auto* self = weakSelf.get();
            auto* delegate = self ? self->delegate() : nullptr;
            if (opened && delegate)
                delegate->adViewWillLeaveApplication(*self);
        });
}

} // namespace ads
