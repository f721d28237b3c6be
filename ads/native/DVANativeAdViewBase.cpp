/*
 * Connects a publisher's native ad view to its DVANativeAdViewPolicy: the constructor makes the
 * policy from the format's asset ids, and the layout and superview hooks pass straight through to
 * it. Asset setters register views with the policy, and binding an ad goes through the policy
 * before the media view is refreshed. The destructor unregisters the view, so the policy, which
 * the ad may also hold, stops using it.
 */
#include "ads/native/DVANativeAdViewBase.h"

#include "platform/dispatch/DispatchQueue.h"

namespace ads {

DVANativeAdViewBase::DVANativeAdViewBase(const platform::Rect& frame, const DVANativeFormatAssetIDs& ids)
    : platform::View(frame),
      m_policy(DVANativeAdViewPolicy::initWithAdView(this, std::string(ids.adChoicesView),
                                                     ids.attributionIcon, ids.attributionText, ids.background,
                                                     false))
{
}

DVANativeAdViewBase::~DVANativeAdViewBase()
{
    m_policy->unregisterAdView();
}

void DVANativeAdViewBase::layoutSubviews()
{
    platform::View::layoutSubviews();
    m_policy->adViewDidLayoutSubviews();
}

void DVANativeAdViewBase::didMoveToSuperview()
{
    platform::View::didMoveToSuperview();
    m_policy->adViewDidMoveToSuperview();
}

void DVANativeAdViewBase::setAssetView(const char* assetID, platform::View* view,
                                       platform::WeakPtr<platform::View>& field)
{
    m_policy->replaceAssetWithNameWithAssetView(assetID, view, &field);
}

void DVANativeAdViewBase::bindNativeAd(std::shared_ptr<DVANativeAd> nativeAd, PointAdAtPolicy pointAdAtPolicy)
{
    m_policy->setNativeAd(nativeAd);
    // Only with Yes does the ad learn of this policy; otherwise the binding goes one way.
    if (nativeAd && pointAdAtPolicy == PointAdAtPolicy::Yes)
        nativeAd->setNativeAdViewPolicy(m_policy);
    updateMediaView();
}

void DVANativeAdViewBase::setMediaAssetView(const char* assetID, DVAMediaView* view)
{
    // The field is updated before updateMediaView, so the render report sees the new media view.
    setTypedAssetView(assetID, view, m_mediaView);
    updateMediaView();
}

void DVANativeAdViewBase::updateMediaView()
{
    const auto& ad = m_policy->nativeAd();
    auto mediaContent = ad ? ad->mediaContent() : nullptr;
    auto controller = mediaContent ? mediaContent->videoController() : nullptr;
    // The report is made only when there is video and it has not ended.
    if (controller && controller->hasVideoContent() &&
        controller->videoPlaybackState() != kDVAVideoPlaybackStateEnded)
        ad->reportIsMediaContentRendered(m_mediaView.get() != nullptr);
    // Copying the weak field means the later turn uses the media view still set at that time, and
    // does nothing if it has gone.
    platform::DispatchQueue::main().async([mediaViewField = m_mediaView, mediaContent] {
        if (auto* mediaView = mediaViewField.get())
            mediaView->setMediaContent(mediaContent);
    });
}

} // namespace ads
