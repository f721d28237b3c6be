/*
 * Turns taps on a native ad view into clicks on the bound ad. addUserInteractionToAdView puts a
 * tap recogniser and a touch recogniser on the ad view, and both call back through weak pointers.
 * Each recognised tap goes through handleTapAtLocation, which tries the AdChoices badge, then the
 * topmost registered asset view, then the background id. tapBelongsToVideo stops the tap from
 * beginning over a playing video's media view. Those clicks arrive instead as a notification from
 * the media's ad view, which handleVideoClickNotification reports with the touch point it carries.
 */
#include "ads/native/DVANativeAdViewPolicyTaps.h"

#include "ads/display/DVAAdView.h"
#include "ads/formats/DVAVideoController.h"
#include "ads/foundation/DVASettings.h"
#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "ads/native/DVANativeAdViewPolicyPrivate.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewSlot.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

// Every view of the tree in the order it is drawn, back to front.
void collectInDrawingOrder(platform::View& view, std::vector<const platform::View*>& order)
{
    // Pre-order: a view comes before its subviews and after earlier siblings' trees, so a larger
    // index means drawn later, nearer the top.
    order.push_back(&view);
    for (platform::View* subview : view.subviews())
        collectInDrawingOrder(*subview, order);
}

} // namespace

void DVANativeAdViewPolicyTaps::addUserInteractionToAdView(std::shared_ptr<DVANativeAdViewPolicy> policy)
{
    auto* adView = m_host.adView();
    // Only the first policy tap recogniser found is looked at. Its policy unregisters before this
    // one's recognisers go on, so the earlier policy stops routing taps from this view.
    for (const auto& recognizer : platform::gestureRecognizers(*adView)) {
        if (auto* earlier = dynamic_cast<DVANativeAdTapGestureRecognizer*>(recognizer.get())) {
            if (auto earlierPolicy = earlier->nativeAdViewPolicy())
                earlierPolicy->unregisterAdView();
            break;
        }
    }
    adView->setUserInteractionEnabled(true);
    // The recognisers are handed to the ad view and may outlive this object, so every callback
    // resolves this weak pointer and does nothing, or answers false, once it is gone.
    platform::WeakPtr<DVANativeAdViewPolicyTaps> weakSelf(this);
    auto answer = [weakSelf](platform::GestureRecognizer& self, platform::GestureRecognizer& other) {
        auto* taps = weakSelf.get();
        return taps && taps->recognizesSimultaneously(self, other);
    };

    auto singleTap = std::make_shared<DVANativeAdTapGestureRecognizer>();
    // The recogniser holds the policy strongly, so the policy lives as long as the recogniser
    // stays on the view, and a later policy can find it through the loop above.
    singleTap->setNativeAdViewPolicy(std::move(policy));
    singleTap->addTarget(*this, [weakSelf](platform::GestureRecognizer& recognizer) {
        auto* taps = weakSelf.get();
        auto* view = taps ? taps->m_host.adView() : nullptr;
        // Only a fully recognised tap clicks, and its location is taken in ad-view coordinates,
        // the space every hit test below uses.
        if (view && recognizer.state() == platform::GestureRecognizerState::Recognized)
            taps->handleTapAtLocation(recognizer.locationInView(view));
    });
    // A raw pointer rather than the shared one, so the recogniser's own callback holds no
    // reference to the recogniser itself.
    auto* tapPointer = singleTap.get();
    singleTap->setShouldRecognizeSimultaneouslyWith(
        [answer, tapPointer](platform::GestureRecognizer& other) { return answer(*tapPointer, other); });
    // A playing video takes its taps itself: recognised here, the tap would never reach its page.
    singleTap->setShouldBegin([weakSelf](platform::GestureRecognizer& recognizer) {
        auto* taps = weakSelf.get();
        auto* view = taps ? taps->m_host.adView() : nullptr;
        // With no ad view the tap may begin, and handleTapAtLocation then ignores it.
        return !view || !taps->tapBelongsToVideo(recognizer.locationInView(view));
    });
    // Kept weakly, so removeRecognizers can reach both recognisers without keeping them alive.
    m_singleTap = tapPointer;
    platform::addGestureRecognizer(*adView, std::move(singleTap));

    auto touches = std::make_shared<DVAGestureRecognizer>();
    // This object is the delegate, whose gestureRecognizerShouldReceiveTouch lets this recogniser
    // see every touch.
    touches->setDelegate(this);
    auto* touchesPointer = touches.get();
    touches->setShouldRecognizeSimultaneouslyWith(
        [answer, touchesPointer](platform::GestureRecognizer& other) {
            return answer(*touchesPointer, other);
        });
    m_touchGestureRecognizer = touchesPointer;
    platform::addGestureRecognizer(*adView, std::move(touches));
}

bool DVANativeAdViewPolicyTaps::recognizesSimultaneously(platform::GestureRecognizer& first,
                                                         platform::GestureRecognizer& second) const
{
    // The setting, off by default, lets both recognisers run alongside any other. Otherwise they
    // pair only with recognisers on the same view, and never while the first is on no view.
    if (DVASettingsBool(kIndiscriminateRecognitionSetting, false))
        return true;
    return first.view() && first.view() == second.view();
}

void DVANativeAdViewPolicyTaps::removeRecognizers()
{
    // A recogniser already destroyed or already detached is skipped, so a second call does
    // nothing.
    for (auto* recognizer : {m_singleTap.get(), m_touchGestureRecognizer.get()}) {
        if (recognizer && recognizer->view())
            platform::removeGestureRecognizer(*recognizer->view(), *recognizer);
    }
}

DVANativeAdViewPolicyTaps::TapCandidate
DVANativeAdViewPolicyTaps::adChoicesTapCandidate(const platform::Point& location)
{
    auto* adView = m_host.adView();
    auto* content = m_host.findAdChoicesContentView();
    // The badge is hit-tested by its bounds converted into ad-view coordinates. A missing or
    // hidden badge gives no candidate, and the tap falls through to the asset views.
    if (!content || content->isHidden() ||
        !content->convertRectToView(content->bounds(), adView).contains(location))
        return std::nullopt;
    std::optional<std::string> assetName = m_assetNames.adChoicesView;
    platform::View* view = content;
    // An attribution badge splits in two: a point inside the icon's frame reports the icon id with
    // the icon view, and any other point in the badge reports the text id with the text view.
    if (auto* attribution = dynamic_cast<DVANativeAdAttributionView*>(content)) {
        platform::Point inAttribution = content->convertPointFromView(location, adView);
        bool onIcon = attribution->iconView().frame().contains(inAttribution);
        assetName = onIcon ? m_assetNames.attributionIcon : m_assetNames.attributionText;
        view = onIcon ? static_cast<platform::View*>(&attribution->iconView()) : &attribution->textView();
    }
    // Only a non-attribution badge can lack an id; a tap on it then gives no candidate and goes on
    // to the asset views.
    if (!assetName)
        return std::nullopt;
    return std::pair(*assetName, view);
}

DVANativeAdViewPolicyTaps::TapCandidate
DVANativeAdViewPolicyTaps::assetViewTapCandidate(const platform::Point& location)
{
    auto* adView = m_host.adView();
    // Overlapping asset views: the one drawn on top takes the tap.
    std::vector<const platform::View*> drawingOrder;
    collectInDrawingOrder(*adView, drawingOrder);
    // A view's index in drawing order; a view not in the tree gets the end index.
    auto depth = [&drawingOrder](const platform::View* view) {
        return std::find(drawingOrder.begin(), drawingOrder.end(), view) - drawingOrder.begin();
    };
    TapCandidate hit;
    for (const auto& [weakView, assetName] : m_host.registeredAssetViews()) {
        platform::View* view = weakView.get();
        // The AdChoices asset was already tested above. Hidden views, and views whose frame in
        // ad-view coordinates misses the point, are skipped.
        if (DVAIsAdChoicesViewAssetID(assetName) || view->isHidden() ||
            !DVANativeAdFrameInView(*view, adView).contains(location))
            continue;
        // On overlap the later-drawn view wins: a tap at (250, 200) lies in both the image at (0,
        // 50, 320, 180) and the call to action at (220, 190, 90, 30) added after it, so it reports
        // the call to action. Equal depth keeps the entry registered first.
        if (!hit || depth(view) > depth(hit->second))
            hit = std::pair(assetName, view);
    }
    return hit;
}

void DVANativeAdViewPolicyTaps::handleTapAtLocation(const platform::Point& location)
{
    MAIN_THREAD_ONLY();
    auto* adView = m_host.adView();
    auto ad = m_host.nativeAd();
    // When the ad lets the publisher report its clicks, no click is sent from here.
    if (!ad || !adView || ad->publisherClickReportingAllowed())
        return;
    auto candidate = adChoicesTapCandidate(location);
    // A non-clickable badge swallows the tap instead of passing it to the asset views beneath.
    if (candidate && !m_adChoicesViewClickable)
        return;
    if (!candidate) {
        candidate = assetViewTapCandidate(location);
        // A non-clickable asset swallows the tap.
        if (candidate && !m_host.isClickableAssetName(candidate->first))
            return;
    }
    // A tap that hits nothing reports the background id with the ad view itself.
    if (!candidate)
        candidate = std::pair(m_assetNames.background, adView);
    ad->performClickOnViewAssetNameEnvironment(
        candidate->second, candidate->first,
        m_host.tapHandlingEnvironmentWithTapLocationTappedViewName(location, candidate->first));
}

bool DVANativeAdViewPolicyTaps::tapBelongsToVideo(const platform::Point& location)
{
    if (!m_host.nativeAd() || !nativeAdHasVideo())
        return false;
    // A tap on the badge stays the ad view's, even where the badge lies over the media view.
    if (adChoicesTapCandidate(location))
        return false;
    auto candidate = assetViewTapCandidate(location);
    return candidate && DVAIsMediaViewAssetID(candidate->first);
}

bool DVANativeAdViewPolicyTaps::nativeAdHasVideo() const
{
    const auto& ad = m_host.nativeAd();
    auto* controller = ad ? ad->videoController() : nullptr;
    return controller && controller->hasVideoContent();
}

void DVANativeAdViewPolicyTaps::beginObservingVideoClickNotifications()
{
    // The earlier observer is dropped first, so rebinding never leaves two observers, and an ad
    // without video leaves none.
    m_videoClickObserver.reset();
    const auto& ad = m_host.nativeAd();
    auto mediaContent = ad ? ad->mediaContent() : nullptr;
    auto* mediaSlot = mediaContent && nativeAdHasVideo() ? mediaContent->mediaView() : nullptr;
    // Only a media page that is an ad view posts the video click; any other media view gets no
    // observer.
    auto* mediaView = mediaSlot ? dynamic_cast<DVAAdView*>(mediaSlot->get()) : nullptr;
    if (!mediaView)
        return;
    // The video-click message names its ad view as the sender.
    m_videoClickObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVANativeAdVideoClickNotificationName, static_cast<const void*>(mediaView),
        [weakSelf =
             platform::WeakPtr<DVANativeAdViewPolicyTaps>(this)](const platform::Notification& notification) {
            if (auto* self = weakSelf.get())
                self->handleVideoClickNotification(notification);
        });
}

void DVANativeAdViewPolicyTaps::handleVideoClickNotification(const platform::Notification& notification)
{
    const auto& assetViews = m_host.registeredAssetViews();
    // The first registered media asset that is also clickable names the click. With none, or with
    // no media view, the notification is ignored.
    auto found = std::find_if(assetViews.begin(), assetViews.end(), [this](const auto& entry) {
        return DVAIsMediaViewAssetID(entry.second) && m_host.isClickableAssetName(entry.second);
    });
    auto ad = m_host.nativeAd();
    auto mediaContent = ad ? ad->mediaContent() : nullptr;
    auto* mediaSlot = mediaContent ? mediaContent->mediaView() : nullptr;
    platform::View* mediaView = mediaSlot ? mediaSlot->get() : nullptr;
    if (found == assetViews.end() || !mediaView)
        return;
    auto coordinate = [&notification](const char* key) {
        const platform::Value* value = notification.userInfo.get(key);
        double number = value && value->isNumber() ? value->doubleValue() : 0;
        // Missing, non-numeric or non-finite coordinates become 0, so a malformed message still
        // clicks, at the media view's origin.
        return std::isfinite(number) ? number : 0;
    };
    // The touch point is taken in the media view's coordinates and converted into its window's
    // coordinates before it goes into the click's environment.
    platform::Point location =
        mediaView->convertPointToView({coordinate("touchX"), coordinate("touchY")}, mediaView->window());
    std::string assetName = found->second;
    ad->performClickOnViewAssetNameEnvironment(
        mediaView, assetName,
        m_host.tapHandlingEnvironmentWithTapLocationTappedViewName(location, assetName));
}

} // namespace ads
