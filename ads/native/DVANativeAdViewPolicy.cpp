#include "ads/native/DVANativeAdViewPolicy.h"

#include "ads/core/DVASDKCoreWebView.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAViewabilityMonitor.h"
#include "ads/formats/DVAVideoController.h"
#include "ads/foundation/DVAColors.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/foundation/DVAViewConstraints.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/loading/DVASlotViewability.h"
#include "ads/native/DVAMediaView.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewSlot.h"

#include <algorithm>
#include <cstdio>

namespace ads {

namespace {

constexpr const char* kNativeAdViewabilityFormat = "native_advanced";

std::string viewDescription(const platform::View& view)
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&view));
    return "<" + std::string(view.className()) + ": " + address + ">";
}

platform::Dictionary rectDictionary(const platform::Rect& rect, const char* relativeTo)
{
    return {{"x", rect.x()},
            {"y", rect.y()},
            {"width", rect.width()},
            {"height", rect.height()},
            {"relative_to", relativeTo}};
}

platform::Dictionary sizeDictionary(const platform::Size& size)
{
    return {{"width", size.width}, {"height", size.height}};
}

// The view's frame in the coordinates of another view of its tree (its own bounds when it has no
// superview).
platform::Rect frameInView(const platform::View& view, const platform::View* destination)
{
    const platform::View* superview = view.superview();
    return superview ? superview->convertRectToView(view.frame(), destination)
                     : view.convertRectToView(view.bounds(), destination);
}

// Every view of the tree in the order it is drawn, back to front.
void collectInDrawingOrder(platform::View& view, std::vector<const platform::View*>& order)
{
    order.push_back(&view);
    for (platform::View* subview : view.subviews())
        collectInDrawingOrder(*subview, order);
}

struct TextSignals {
    const platform::Font* font{nullptr};
    const platform::Color* textColor{nullptr};
    const std::string* text{nullptr};
};

// What a view that shows text answers for its font, colour and text.
TextSignals textSignalsOfView(const platform::View& view)
{
    if (auto* label = dynamic_cast<const platform::Label*>(&view))
        return {&label->font(), &label->textColor(), &label->text()};
    if (auto* field = dynamic_cast<const platform::TextField*>(&view))
        return {&field->font(), &field->textColor(), &field->text()};
    if (auto* textView = dynamic_cast<const platform::TextView*>(&view))
        return {&textView->font(), &textView->textColor(), &textView->text()};
    return {};
}

} // namespace

std::shared_ptr<DVANativeAdViewPolicy> DVANativeAdViewPolicy::initWithAdView(
    platform::View* adView, std::optional<std::string> adChoicesViewAssetName,
    std::string attributionIconAssetName, std::string attributionTextAssetName,
    std::string backgroundAssetName, bool isAdViewOwnedByPublisher)
{
    if (!adView)
        return nullptr;
    auto policy = std::make_shared<DVANativeAdViewPolicy>(
        PrivateTag{}, *adView, std::move(adChoicesViewAssetName), std::move(attributionIconAssetName),
        std::move(attributionTextAssetName), std::move(backgroundAssetName), isAdViewOwnedByPublisher);
    policy->addUserInteractionToAdView();
    return policy;
}

DVANativeAdViewPolicy::DVANativeAdViewPolicy(PrivateTag, platform::View& adView,
                                             std::optional<std::string> adChoicesViewAssetName,
                                             std::string attributionIconAssetName,
                                             std::string attributionTextAssetName,
                                             std::string backgroundAssetName, bool isAdViewOwnedByPublisher)
    : m_adView(&adView), m_adChoicesViewAssetName(std::move(adChoicesViewAssetName)),
      m_attributionIconAssetName(std::move(attributionIconAssetName)),
      m_attributionTextAssetName(std::move(attributionTextAssetName)),
      m_backgroundAssetName(std::move(backgroundAssetName)),
      m_isAdViewOwnedByPublisher(isAdViewOwnedByPublisher)
{
}

DVANativeAdViewPolicy::~DVANativeAdViewPolicy()
{
    finishAdExposureMonitoring();
    stopImpressionMonitoring();
    finishViewabilityReporting();
}

void DVANativeAdViewPolicy::addUserInteractionToAdView()
{
    auto* adView = m_adView.get();
    for (const auto& recognizer : platform::gestureRecognizers(*adView)) {
        if (auto* earlier = dynamic_cast<DVANativeAdTapGestureRecognizer*>(recognizer.get())) {
            if (auto policy = earlier->nativeAdViewPolicy())
                policy->unregisterAdView();
            break;
        }
    }
    adView->setUserInteractionEnabled(true);
    platform::WeakPtr<DVANativeAdViewPolicy> weakSelf(this);
    auto answer = [weakSelf](platform::GestureRecognizer& self, platform::GestureRecognizer& other) {
        auto* policy = weakSelf.get();
        return policy && policy->recognizesSimultaneously(self, other);
    };

    auto singleTap = std::make_shared<DVANativeAdTapGestureRecognizer>();
    singleTap->setNativeAdViewPolicy(shared_from_this());
    singleTap->addTarget(*this, [weakSelf](platform::GestureRecognizer& recognizer) {
        auto* policy = weakSelf.get();
        auto* view = policy ? policy->m_adView.get() : nullptr;
        if (view && recognizer.state() == platform::GestureRecognizerState::Recognized)
            policy->handleTapAtLocation(recognizer.locationInView(view));
    });
    auto* tapPointer = singleTap.get();
    singleTap->setShouldRecognizeSimultaneouslyWith(
        [answer, tapPointer](platform::GestureRecognizer& other) { return answer(*tapPointer, other); });
    // A playing video takes its taps itself: recognised here, the tap would never reach its page.
    singleTap->setShouldBegin([weakSelf](platform::GestureRecognizer& recognizer) {
        auto* policy = weakSelf.get();
        auto* view = policy ? policy->m_adView.get() : nullptr;
        return !view || !policy->tapBelongsToVideo(recognizer.locationInView(view));
    });
    m_singleTap = tapPointer;
    platform::addGestureRecognizer(*adView, std::move(singleTap));

    auto touches = std::make_shared<DVAGestureRecognizer>();
    touches->setDelegate(this);
    auto* touchesPointer = touches.get();
    touches->setShouldRecognizeSimultaneouslyWith(
        [answer, touchesPointer](platform::GestureRecognizer& other) {
            return answer(*touchesPointer, other);
        });
    m_touchGestureRecognizer = touchesPointer;
    platform::addGestureRecognizer(*adView, std::move(touches));
}

bool DVANativeAdViewPolicy::recognizesSimultaneously(platform::GestureRecognizer& first,
                                                     platform::GestureRecognizer& second) const
{
    if (DVASettingsBool(kIndiscriminateRecognitionSetting, false))
        return true;
    return first.view() && first.view() == second.view();
}

void DVANativeAdViewPolicy::unregisterAdView()
{
    MAIN_THREAD_ONLY();
    // The recognisers hold this policy; it lives on through the calls below.
    auto keepAlive = shared_from_this();
    if (auto* adView = m_adView.get(); adView && m_nativeAd)
        m_nativeAd->reportDidUnloadFromView(*adView);
    for (auto* recognizer : {m_singleTap.get(), m_touchGestureRecognizer.get()}) {
        if (recognizer && recognizer->view())
            platform::removeGestureRecognizer(*recognizer->view(), *recognizer);
    }
    m_adView = nullptr;
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) {
            self->stopImpressionMonitoring();
            self->finishViewabilityReporting();
        }
    });
}

// Asset views.

void DVANativeAdViewPolicy::fixInteraction(platform::View& assetView)
{
    auto& logger = DVALogger::sharedInstance();
    if (dynamic_cast<DVAMediaView*>(&assetView)) {
        if (assetView.isUserInteractionEnabled())
            return;
        assetView.setUserInteractionEnabled(true);
        logger.logPublicMessage(
            DVAFormat("User interactions must be enabled on the DVAMediaView view to enable media "
                      "interaction.\nuserInteractionEnabled has been set to YES on %@.",
                      {viewDescription(assetView)}));
        return;
    }
    if (!assetView.isUserInteractionEnabled())
        return;
    assetView.setUserInteractionEnabled(false);
    logger.logPublicMessage(DVAFormat("User interactions must be disabled on the asset view to enable click "
                                      "handling.\nuserInteractionEnabled has been set to NO on %@.",
                                      {viewDescription(assetView)}));
}

void DVANativeAdViewPolicy::registerAssetView(const std::string& assetName, platform::View& view,
                                              bool clickable)
{
    fixInteraction(view);
    if (DVAIsAdChoicesViewAssetID(assetName))
        m_weakAdChoicesViewFromPublisher = dynamic_cast<DVAAdChoicesView*>(&view);
    m_assetViewAssetNames.emplace_back(&view, assetName);
    if (clickable) {
        m_clickableAssetNames.insert(assetName);
        m_clickableAssetViews[assetName] = &view;
        return;
    }
    m_nonclickableAssetViews[assetName] = &view;
}

void DVANativeAdViewPolicy::setClickableAssetViewsNonclickableAssetViews(const AssetViews& clickable,
                                                                         const AssetViews& nonclickable)
{
    MAIN_THREAD_ONLY();
    m_assetViewAssetNames.clear();
    m_clickableAssetNames.clear();
    m_clickableAssetViews.clear();
    m_nonclickableAssetViews.clear();
    m_weakAdChoicesViewFromPublisher = nullptr;
    m_adChoicesContentView = nullptr;
    for (const auto& [assetName, view] : clickable) {
        if (view)
            registerAssetView(assetName, *view, true);
    }
    for (const auto& [assetName, view] : nonclickable) {
        if (view)
            registerAssetView(assetName, *view, false);
    }
}

void DVANativeAdViewPolicy::replaceAssetWithNameWithAssetView(
    const std::string& assetName, platform::View* assetView,
    platform::WeakPtr<platform::View>* weakReferencePointer)
{
    MAIN_THREAD_ONLY();
    if (!weakReferencePointer || weakReferencePointer->get() == assetView)
        return;
    if (auto* old = weakReferencePointer->get()) {
        if (auto oldName = assetNameOfView(old)) {
            m_clickableAssetNames.erase(*oldName);
            m_clickableAssetViews.erase(*oldName);
        }
        std::erase_if(m_assetViewAssetNames, [old](const auto& entry) { return entry.first.get() == old; });
    }
    *weakReferencePointer = assetView;
    if (assetView)
        registerAssetView(assetName, *assetView, true);
}

std::optional<std::string> DVANativeAdViewPolicy::assetNameOfView(const platform::View* view)
{
    std::erase_if(m_assetViewAssetNames, [](const auto& entry) { return !entry.first; });
    auto found = std::find_if(m_assetViewAssetNames.begin(), m_assetViewAssetNames.end(),
                              [view](const auto& entry) { return entry.first.get() == view; });
    if (found == m_assetViewAssetNames.end())
        return std::nullopt;
    return found->second;
}

bool DVANativeAdViewPolicy::isViewTracked(const platform::View* view)
{
    return view && assetNameOfView(view).has_value();
}

// Binding.

void DVANativeAdViewPolicy::setNativeAd(std::shared_ptr<DVANativeAd> nativeAd)
{
    MAIN_THREAD_ONLY();
    if (nativeAd == m_nativeAd)
        return;
    if (auto* adView = m_adView.get(); adView && m_nativeAd)
        m_nativeAd->reportDidUnloadFromView(*adView);
    // The badge and the overlay belong to the ad that goes: they go back to it.
    takeBackAdViews();
    m_nativeAd = std::move(nativeAd);
    m_adChoicesViewCorner = m_nativeAd ? m_nativeAd->attributionCorner() : TopRight;
    updateAdChoicesView();
    if (!m_isAdViewOwnedByPublisher) {
        updateOverlay();
        orderViews();
    }
    beginObservingVideoClickNotifications();
    finishAdExposureMonitoring();
    finishViewabilityReporting();
    stopImpressionMonitoring();
    if (!m_nativeAd)
        return;
    m_adExposureMonitor = DVAAdExposureMonitor::create(m_adView.get(), m_nativeAd->adUnitID());
    if (m_adExposureMonitor)
        m_adExposureMonitor->startMonitoring();
    if (auto* adView = m_adView.get()) {
        auto plain = [](const std::map<std::string, WeakView>& views) {
            DVANativeAssetViews plainViews;
            for (const auto& [assetID, view] : views)
                if (view)
                    plainViews.emplace(assetID, view.get());
            return plainViews;
        };
        m_nativeAd->reportDidLoadInViewClickableAssetViewsNonclickableAssetViews(
            *adView, plain(m_clickableAssetViews), plain(m_nonclickableAssetViews));
    }
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->handleImpressionTracking();
    });
}

void DVANativeAdViewPolicy::takeBackAdViews()
{
    if (!m_nativeAd)
        return;
    if (auto* slot = m_nativeAd->adChoicesContentView(); slot && slot->get() == m_adChoicesContentView.get())
        slot->takeBack();
    if (auto* slot = m_nativeAd->overlayViewSlot(); slot && slot->get() == m_overlayView.get())
        slot->takeBack();
}

void DVANativeAdViewPolicy::updateAdChoicesView()
{
    if (auto* current = m_adChoicesContentView.get(); current && current->superview())
        current->removeFromSuperview();
    m_adChoicesContentView = nullptr;
    auto* adView = m_adView.get();
    auto* contentSlot = m_nativeAd ? m_nativeAd->adChoicesContentView() : nullptr;
    if (!adView || !contentSlot || !contentSlot->get())
        return;
    m_adChoicesContentView = contentSlot->get();
    auto* publisherView = m_weakAdChoicesViewFromPublisher.get();
    if (publisherView && (m_isAdViewOwnedByPublisher || m_nativeAd->publisherRenderAdChoicesAllowed())) {
        m_shouldAllowPublisherRenderAdChoices = true;
        publisherView->setAdChoicesContentView(contentSlot);
        return;
    }
    m_shouldAllowPublisherRenderAdChoices = false;
    contentSlot->placeIn(*adView);
    m_adChoicesContentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    constrainAdChoicesViewToCorner();
}

void DVANativeAdViewPolicy::constrainAdChoicesViewToCorner()
{
    auto* adView = m_adView.get();
    auto* content = m_adChoicesContentView.get();
    if (adView)
        adView->removeConstraints(m_adChoicesViewConstraints);
    m_adChoicesViewConstraints.clear();
    if (!adView || !content)
        return;
    using platform::LayoutAttribute;
    LayoutAttribute vertical = LayoutAttribute::Top;
    LayoutAttribute horizontal = LayoutAttribute::Right;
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

void DVANativeAdViewPolicy::updateAdChoicesContentView()
{
    if (!m_isAdViewOwnedByPublisher || m_adChoicesContentView)
        return;
    auto* publisherView = m_weakAdChoicesViewFromPublisher.get();
    if (!publisherView)
        return;
    for (platform::View* subview : publisherView->subviews()) {
        if (dynamic_cast<DVANativeAdAttributionView*>(subview)) {
            m_adChoicesContentView = subview;
            return;
        }
    }
}

void DVANativeAdViewPolicy::updateOverlay()
{
    auto* adView = m_adView.get();
    auto* overlaySlot = m_nativeAd ? m_nativeAd->overlayViewSlot() : nullptr;
    platform::View* overlay = overlaySlot ? overlaySlot->get() : nullptr;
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

void DVANativeAdViewPolicy::orderViews()
{
    auto* adView = m_adView.get();
    if (!adView)
        return;
    auto* overlay = m_overlayView.get();
    auto* content = m_shouldAllowPublisherRenderAdChoices ? nullptr : m_adChoicesContentView.get();
    if (overlay && overlay->superview() != adView)
        overlay = nullptr;
    if (content && content->superview() != adView)
        content = nullptr;
    auto subviews = adView->subviews();
    bool ordered = overlay
                       ? !subviews.empty() && subviews.back() == overlay &&
                             (!content || (subviews.size() >= 2 && subviews[subviews.size() - 2] == content))
                       : !content || (!subviews.empty() && subviews.back() == content);
    if (ordered)
        return;
    if (content)
        adView->bringSubviewToFront(*content);
    if (overlay)
        adView->bringSubviewToFront(*overlay);
}

void DVANativeAdViewPolicy::adViewDidLayoutSubviews()
{
    orderViews();
    handleImpressionTracking();
    if (m_viewabilityMonitor)
        m_viewabilityMonitor->sample();
}

void DVANativeAdViewPolicy::adViewDidMoveToSuperview()
{
    orderViews();
    handleImpressionTracking();
    if (!m_viewabilityMonitor)
        return;
    auto* adView = m_adView.get();
    if (adView && adView->window()) {
        m_viewabilityMonitor->startMonitoring();
        return;
    }
    m_viewabilityMonitor->sample();
    m_viewabilityMonitor->stopMonitoring();
}

// Taps.

std::optional<std::pair<std::string, platform::View*>>
DVANativeAdViewPolicy::adChoicesTapCandidate(const platform::Point& location)
{
    auto* adView = m_adView.get();
    auto* content = m_adChoicesContentView.get();
    if (!content || content->isHidden() ||
        !content->convertRectToView(content->bounds(), adView).contains(location))
        return std::nullopt;
    std::optional<std::string> assetName = m_adChoicesViewAssetName;
    platform::View* view = content;
    if (auto* attribution = dynamic_cast<DVANativeAdAttributionView*>(content)) {
        platform::Point inAttribution = content->convertPointFromView(location, adView);
        bool onIcon = attribution->iconView().frame().contains(inAttribution);
        assetName = onIcon ? m_attributionIconAssetName : m_attributionTextAssetName;
        view = onIcon ? static_cast<platform::View*>(&attribution->iconView()) : &attribution->textView();
    }
    if (!assetName)
        return std::nullopt;
    return std::pair(*assetName, view);
}

std::optional<std::pair<std::string, platform::View*>>
DVANativeAdViewPolicy::assetViewTapCandidate(const platform::Point& location)
{
    auto* adView = m_adView.get();
    std::erase_if(m_assetViewAssetNames, [](const auto& entry) { return !entry.first; });
    // Overlapping asset views: the one drawn on top takes the tap.
    std::vector<const platform::View*> drawingOrder;
    collectInDrawingOrder(*adView, drawingOrder);
    auto depth = [&drawingOrder](const platform::View* view) {
        return std::find(drawingOrder.begin(), drawingOrder.end(), view) - drawingOrder.begin();
    };
    std::optional<std::pair<std::string, platform::View*>> hit;
    for (const auto& [weakView, assetName] : m_assetViewAssetNames) {
        platform::View* view = weakView.get();
        if (DVAIsAdChoicesViewAssetID(assetName) || view->isHidden() ||
            !frameInView(*view, adView).contains(location))
            continue;
        if (!hit || depth(view) > depth(hit->second))
            hit = std::pair(assetName, view);
    }
    return hit;
}

void DVANativeAdViewPolicy::handleTapAtLocation(const platform::Point& location)
{
    MAIN_THREAD_ONLY();
    auto* adView = m_adView.get();
    if (!m_nativeAd || !adView || m_nativeAd->publisherClickReportingAllowed())
        return;
    updateAdChoicesContentView();
    auto candidate = adChoicesTapCandidate(location);
    if (candidate && !m_adChoicesViewClickable)
        return;
    if (!candidate) {
        candidate = assetViewTapCandidate(location);
        // A non-clickable asset swallows the tap.
        if (candidate && !m_clickableAssetNames.contains(candidate->first))
            return;
    }
    if (!candidate)
        candidate = std::pair(m_backgroundAssetName, adView);
    auto ad = m_nativeAd;
    ad->performClickOnViewAssetNameEnvironment(
        candidate->second, candidate->first,
        tapHandlingEnvironmentWithTapLocationTappedViewName(location, candidate->first));
}

bool DVANativeAdViewPolicy::tapBelongsToVideo(const platform::Point& location)
{
    if (!m_nativeAd || !nativeAdHasVideo())
        return false;
    updateAdChoicesContentView();
    if (adChoicesTapCandidate(location))
        return false;
    auto candidate = assetViewTapCandidate(location);
    return candidate && DVAIsMediaViewAssetID(candidate->first);
}

bool DVANativeAdViewPolicy::nativeAdHasVideo() const
{
    auto* controller = m_nativeAd ? m_nativeAd->videoController() : nullptr;
    return controller && controller->hasVideoContent();
}

void DVANativeAdViewPolicy::beginObservingVideoClickNotifications()
{
    m_videoClickObserver.reset();
    auto mediaContent = m_nativeAd ? m_nativeAd->mediaContent() : nullptr;
    auto* mediaSlot = mediaContent && nativeAdHasVideo() ? mediaContent->mediaView() : nullptr;
    auto* mediaView = mediaSlot ? dynamic_cast<DVAAdView*>(mediaSlot->get()) : nullptr;
    if (!mediaView)
        return;
    // The video-click message names its ad view as the sender.
    m_videoClickObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVANativeAdVideoClickNotificationName, static_cast<const void*>(mediaView),
        [weakSelf =
             platform::WeakPtr<DVANativeAdViewPolicy>(this)](const platform::Notification& notification) {
            if (auto* self = weakSelf.get())
                self->handleVideoClickNotification(notification);
        });
}

void DVANativeAdViewPolicy::handleVideoClickNotification(const platform::Notification& notification)
{
    std::erase_if(m_assetViewAssetNames, [](const auto& entry) { return !entry.first; });
    auto found =
        std::find_if(m_assetViewAssetNames.begin(), m_assetViewAssetNames.end(), [this](const auto& entry) {
            return DVAIsMediaViewAssetID(entry.second) && m_clickableAssetNames.contains(entry.second);
        });
    auto mediaContent = m_nativeAd ? m_nativeAd->mediaContent() : nullptr;
    auto* mediaSlot = mediaContent ? mediaContent->mediaView() : nullptr;
    platform::View* mediaView = mediaSlot ? mediaSlot->get() : nullptr;
    if (found == m_assetViewAssetNames.end() || !mediaView)
        return;
    auto coordinate = [&notification](const char* key) {
        const platform::Value* value = notification.userInfo.get(key);
        double number = value && value->isNumber() ? value->doubleValue() : 0;
        return std::isfinite(number) ? number : 0;
    };
    platform::Point location =
        mediaView->convertPointToView({coordinate("touchX"), coordinate("touchY")}, mediaView->window());
    auto ad = m_nativeAd;
    ad->performClickOnViewAssetNameEnvironment(
        mediaView, found->second,
        tapHandlingEnvironmentWithTapLocationTappedViewName(location, found->second));
}

// Signals.

platform::Dictionary
DVANativeAdViewPolicy::tapHandlingEnvironmentWithTapLocationTappedViewName(const platform::Point& location,
                                                                           const std::string& assetName)
{
    platform::Dictionary environment = nativeAdSignalDictionary();
    environment.set("click_signal",
                    platform::Dictionary{{"asset_id", assetName},
                                         {"click_point", platform::Dictionary{{"x", location.x},
                                                                              {"y", location.y},
                                                                              {"relative_to", "ad_view"}}}});
    return environment;
}

platform::Dictionary DVANativeAdViewPolicy::assetViewSignals(const platform::View& assetView,
                                                             const std::string& assetName,
                                                             platform::View& adView)
{
    platform::Rect frame = frameInView(assetView, &adView);
    platform::Dictionary signals{{"frame", rectDictionary(frame, "ad_view")}};
    if (!dynamic_cast<const platform::ImageView*>(&assetView) &&
        !dynamic_cast<const DVAMediaView*>(&assetView) && assetView.backgroundColor())
        signals.set("background_color",
                    static_cast<int64_t>(DVARGBAValueFromColor(assetView.backgroundColor())));
    platform::Rect visible = DVAVisibleRectOfView(const_cast<platform::View*>(&assetView));
    if (visible.width() > 0 && visible.height() > 0)
        signals.set("visible_bounds", rectDictionary(visible, "self"));
    else
        signals.set("visible_bounds", rectDictionary({frame.x(), frame.y(), 0, 0}, "ad_view"));
    TextSignals text = textSignalsOfView(assetView);
    if (text.font)
        signals.set("font_size", DVAStringFromDouble(text.font->pointSize()));
    if (text.textColor)
        signals.set("text_color", static_cast<int64_t>(DVARGBAValueFromColor(*text.textColor)));
    if (text.text)
        signals.set("text", *text.text);
    return {{assetName, signals}};
}

platform::Dictionary DVANativeAdViewPolicy::nativeAdSignalDictionary()
{
    auto* adView = m_adView.get();
    if (!adView)
        return {};
    platform::Dictionary adViewFrame = rectDictionary(frameInView(*adView, nullptr), "window");
    platform::Dictionary assets;
    auto merge = [&assets](const platform::Dictionary& entry) {
        for (const auto& [key, value] : entry)
            assets.set(key, value);
    };
    std::erase_if(m_assetViewAssetNames, [](const auto& entry) { return !entry.first; });
    for (const auto& [weakView, assetName] : m_assetViewAssetNames) {
        if (!DVAIsAdChoicesViewAssetID(assetName))
            merge(assetViewSignals(*weakView.get(), assetName, *adView));
    }
    updateAdChoicesContentView();
    auto* content = m_adChoicesContentView.get();
    if (auto* attribution =
            content && !content->isHidden() ? dynamic_cast<DVANativeAdAttributionView*>(content) : nullptr) {
        merge(assetViewSignals(attribution->iconView(), m_attributionIconAssetName, *adView));
        merge(assetViewSignals(attribution->textView(), m_attributionTextAssetName, *adView));
    }
    platform::Dictionary scroll{{"contained_in_scroll_view", 0}};
    for (platform::View* ancestor = adView->superview(); ancestor; ancestor = ancestor->superview()) {
        if (auto* scrollView = dynamic_cast<platform::ScrollView*>(ancestor)) {
            scroll = {{"contained_in_scroll_view", 1},
                      {"scroll_view_size", sizeDictionary(scrollView->bounds().size)},
                      {"content_size", sizeDictionary(scrollView->contentSize())}};
            break;
        }
    }
    return {{"ad_view_signal", platform::Dictionary{{"frame", adViewFrame}}},
            {"asset_view_signal", assets},
            {"scroll_view_signal", scroll}};
}

// Impression.

void DVANativeAdViewPolicy::handleImpressionTracking()
{
    auto* adView = m_adView.get();
    if (!m_nativeAd || !adView || m_nativeAd->publisherImpressionReportingAllowed() ||
        (!adView->superview() && !m_isAdViewOwnedByPublisher) || m_nativeAd->hasRecordedImpression())
        return;
    checkForImpression();
}

void DVANativeAdViewPolicy::checkForImpression()
{
    platform::Rect visible = DVAVisibleRectOfView(m_adView.get());
    if (visible.width() <= 0 || visible.height() <= 0)
        return startImpressionMonitoring();
    recordImpression();
}

void DVANativeAdViewPolicy::startImpressionMonitoring()
{
    auto* adView = m_adView.get();
    if (m_impressionMonitor || !adView)
        return;
    m_impressionMonitor =
        std::make_unique<DVAImpressionMonitor>(*adView, DVAImpressionMonitor::kImpressionDefinitionVisible);
    m_impressionMonitor->setDelegate(this);
    m_impressionMonitor->startMonitoring();
}

void DVANativeAdViewPolicy::stopImpressionMonitoring()
{
    if (!m_impressionMonitor)
        return;
    m_impressionMonitor->setDelegate(nullptr);
    m_impressionMonitor->stopMonitoring();
    m_impressionMonitor.reset();
}

void DVANativeAdViewPolicy::impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&)
{
    // The monitor that calls goes in recordImpression: it finishes its call first.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->recordImpression();
    });
}

void DVANativeAdViewPolicy::recordImpression()
{
    stopImpressionMonitoring();
    if (!m_nativeAd)
        return;
    auto ad = m_nativeAd;
    if (!ad->hasRecordedImpression())
        ad->recordImpressionWithEnvironment(nativeAdSignalDictionary());
    startViewabilityReportingIfEnabled();
}

// Viewability.

void DVANativeAdViewPolicy::startViewabilityReportingIfEnabled()
{
    if (!m_nativeAd || !m_nativeAd->hasRecordedImpression() || !m_nativeAd->viewabilityConfigurations())
        return;
    if (!m_viewabilityMonitor)
        createViewabilityMonitor();
    m_SDKCoreWebViewLoan.borrow(weak_from_this());
    if (!m_viewabilityMonitor)
        return;
    m_viewabilityMonitor->sample();
    auto* adView = m_adView.get();
    if (m_viewabilityMonitor && adView && adView->window())
        m_viewabilityMonitor->startMonitoring();
}

void DVANativeAdViewPolicy::createViewabilityMonitor()
{
    m_viewabilityMonitor = DVAViewabilityMonitor::create(m_adView.get(), kNativeAdViewabilityFormat,
                                                         m_nativeAd->viewabilityConfigurations());
    if (!m_viewabilityMonitor)
        return;
    m_viewabilityMonitor->setDelegate(weak_from_this());
    auto sampleOnApplicationChange = [weakSelf =
                                          platform::WeakPtr<DVANativeAdViewPolicy>(this)](const auto&) {
        auto* self = weakSelf.get();
        if (self && self->m_viewabilityMonitor)
            self->m_viewabilityMonitor->sample();
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {platform::ApplicationWillResignActiveNotification,
                             platform::ApplicationDidBecomeActiveNotification})
        m_applicationObservers.push_back(center.addObserver(name, nullptr, sampleOnApplicationChange));
}

void DVANativeAdViewPolicy::viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor)
{
    if (&monitor == m_viewabilityMonitor.get())
        enqueueJSCommandWithUnloaded(false);
}

void DVANativeAdViewPolicy::enqueueJSCommandWithUnloaded(bool unloaded)
{
    auto& SDKCoreWebView = m_SDKCoreWebViewLoan.webView();
    if (!m_viewabilityMonitor || !SDKCoreWebView)
        return;
    DVASlotViewability::enqueueViewabilityUpdate(
        *SDKCoreWebView, m_viewabilityMonitor->viewabilityStateWithIDIsMRAIDEnabledUnloaded(
                             m_SDKCoreWebViewLoan.viewabilityID(), false, unloaded));
}

void DVANativeAdViewPolicy::viewabilityMonitoringDidStop(uint64_t receiver)
{
    if (receiver == static_cast<uint64_t>(DVAViewabilityReceiver::SDKCoreWebView))
        finishViewabilityReporting();
}

void DVANativeAdViewPolicy::finishViewabilityReporting()
{
    if (m_viewabilityMonitor) {
        enqueueJSCommandWithUnloaded(true);
        m_applicationObservers.clear();
        m_viewabilityMonitor->setDelegate({});
        m_viewabilityMonitor->stopMonitoring();
        m_viewabilityMonitor.reset();
    }
    m_SDKCoreWebViewLoan.giveBack();
}

void DVANativeAdViewPolicy::finishAdExposureMonitoring()
{
    if (!m_adExposureMonitor)
        return;
    m_adExposureMonitor->finishMonitoring();
    m_adExposureMonitor.reset();
}

} // namespace ads
