/*
 * Keeps, for one ad view, which asset view shows which asset and whether it is clickable, along
 * with the bound native ad and the exposure and impression monitoring that follow the binding.
 * Asset views are registered by name, either all at once from two maps or one at a time through a
 * caller's weak field, and their interaction flag is corrected as they arrive. Binding an ad tells
 * the old ad it left the view and tells the new ad which views it is in, then moves the AdChoices
 * views across. It restarts exposure monitoring at once and impression tracking on a later
 * main-loop turn. The signal dictionaries built here describe the ad view, each live asset view,
 * the visible attribution views and any enclosing scroll view. Policies are made only through
 * initWithAdView, as shared objects used on the main thread.
 */
#include "ads/native/DVANativeAdViewPolicy.h"

#include "ads/display/DVAAdExposureMonitor.h"
#include "ads/foundation/DVAColors.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/native/DVAAdChoicesView.h"
#include "ads/native/DVAMediaView.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "ads/native/DVANativeAdViewPolicyPrivate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cstdio>

namespace ads {

namespace {

std::string viewDescription(const platform::View& view)
{
    // The class name followed by the address as %p prints it, in angle brackets, for the
    // publisher's log message.
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&view));
    return "<" + std::string(view.className()) + ": " + address + ">";
}

// A media view must receive its touches; any other asset view must leave them to the ad view. A view
// set the wrong way is set right, with a message to the publisher.
void fixInteraction(platform::View& assetView)
{
    auto& logger = DVALogger::sharedInstance();
    // Media views, subclasses included, get the opposite rule to all other asset views.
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

struct TextSignals {
    const platform::Font* font{nullptr};
    const platform::Color* textColor{nullptr};
    const std::string* text{nullptr};
};

// What a view that shows text answers for its font, colour and text.
TextSignals textSignalsOfView(const platform::View& view)
{
    // The pointers refer to what the view returns and are read at once by assetViewSignals. Any
    // other kind of view yields all-null pointers, so no text keys are set.
    if (auto* label = dynamic_cast<const platform::Label*>(&view))
        return {&label->font(), &label->textColor(), &label->text()};
    if (auto* field = dynamic_cast<const platform::TextField*>(&view))
        return {&field->font(), &field->textColor(), &field->text()};
    if (auto* textView = dynamic_cast<const platform::TextView*>(&view))
        return {&textView->font(), &textView->textColor(), &textView->text()};
    return {};
}

// One asset view's entry of the signals: its frame in the ad view, colours, visible part and text.
platform::Dictionary assetViewSignals(const platform::View& assetView, const std::string& assetName,
                                      platform::View& adView)
{
    platform::Rect frame = DVANativeAdFrameInView(assetView, &adView);
    // The frame is measured in the ad view's coordinates, which is why it is tagged "ad_view".
    platform::Dictionary signals{{"frame", rectDictionary(frame, "ad_view")}};
    // Image and media views report no background colour, even when one is set.
    if (!dynamic_cast<const platform::ImageView*>(&assetView) &&
        !dynamic_cast<const DVAMediaView*>(&assetView) && assetView.backgroundColor())
        signals.set("background_color",
                    static_cast<int64_t>(DVARGBAValueFromColor(assetView.backgroundColor())));
    platform::Rect visible = DVAVisibleRectOfView(const_cast<platform::View*>(&assetView));
    // An asset with no visible area still gets visible_bounds, as a zero-size rect at its frame
    // origin in ad-view coordinates. A visible part is given relative to the asset view itself.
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
    // One key, the asset name, so the caller can merge entries from many views into one
    // dictionary.
    return {{assetName, signals}};
}

} // namespace

std::shared_ptr<DVANativeAdViewPolicy> DVANativeAdViewPolicy::initWithAdView(
    platform::View* adView, std::optional<std::string> adChoicesViewAssetName,
    std::string attributionIconAssetName, std::string attributionTextAssetName,
    std::string backgroundAssetName, bool isAdViewOwnedByPublisher)
{
    // Without an ad view there is no policy, and the caller gets null.
    if (!adView)
        return nullptr;
    auto policy = std::make_shared<DVANativeAdViewPolicy>(
        PrivateTag{}, *adView, std::move(adChoicesViewAssetName), std::move(attributionIconAssetName),
        std::move(attributionTextAssetName), std::move(backgroundAssetName), isAdViewOwnedByPublisher);
    // Both calls need the shared pointer, which does not exist yet inside the constructor, so they
    // must follow make_shared.
    policy->m_impression.shareLifetimeWith(policy);
    policy->m_taps.addUserInteractionToAdView(policy);
    return policy;
}

// PrivateTag keeps the public constructor, which make_shared needs, out of other code's reach.
DVANativeAdViewPolicy::DVANativeAdViewPolicy(PrivateTag, platform::View& adView,
                                             std::optional<std::string> adChoicesViewAssetName,
                                             std::string attributionIconAssetName,
                                             std::string attributionTextAssetName,
                                             std::string backgroundAssetName, bool isAdViewOwnedByPublisher)
    : m_adView(&adView), m_isAdViewOwnedByPublisher(isAdViewOwnedByPublisher),
      m_taps(m_partsHost, {.adChoicesView = std::move(adChoicesViewAssetName),
                           .attributionIcon = std::move(attributionIconAssetName),
                           .attributionText = std::move(attributionTextAssetName),
                           .background = std::move(backgroundAssetName)})
{
}

DVANativeAdViewPolicy::~DVANativeAdViewPolicy()
{
    finishAdExposureMonitoring();
}

void DVANativeAdViewPolicy::unregisterAdView()
{
    MAIN_THREAD_ONLY();
    // The recognisers hold this policy; it lives on through the calls below.
    auto keepAlive = shared_from_this();
    // The ad is told it left the view before the view is forgotten.
    if (auto* adView = m_adView.get(); adView && m_nativeAd)
        m_nativeAd->reportDidUnloadFromView(*adView);
    m_taps.removeRecognizers();
    m_adView = nullptr;
    // The weak capture means the queued stop never keeps the policy alive, and nothing happens if
    // the policy has gone by then.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->m_impression.stopMonitoring();
    });
}

// Asset views.

void DVANativeAdViewPolicy::registerAssetView(const std::string& assetName, platform::View& view,
                                              bool clickable)
{
    // Corrected before the view is recorded, so every tracked view has the right interaction flag.
    fixInteraction(view);
    if (DVAIsAdChoicesViewAssetID(assetName))
        m_adChoices.setPublisherAdChoicesView(dynamic_cast<DVAAdChoicesView*>(&view));
    // The list keeps each registration, so a view registered twice appears twice. The maps keep
    // only the last view per name.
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
    // Everything from the previous registration is dropped first, the publisher's AdChoices view
    // included. Null views in either map are skipped.
    m_assetViewAssetNames.clear();
    m_clickableAssetNames.clear();
    m_clickableAssetViews.clear();
    m_nonclickableAssetViews.clear();
    m_adChoices.forgetPublisherAdChoicesView();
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
    // No field, or the same view again, changes nothing.
    if (!weakReferencePointer || weakReferencePointer->get() == assetView)
        return;
    if (auto* old = weakReferencePointer->get()) {
        // The old view's name leaves the clickable name set and the clickable map, and the view
        // leaves the list. For example, if the field held view A as "1001" and view B comes in, A
        // is dropped and B is then registered as the clickable "1001".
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

const DVANativeAdAssetViewNames& DVANativeAdViewPolicy::liveAssetViews()
{
    // Entries whose view has gone are removed before returning, so callers can dereference every
    // entry they get.
    std::erase_if(m_assetViewAssetNames, [](const auto& entry) { return !entry.first; });
    return m_assetViewAssetNames;
}

std::optional<std::string> DVANativeAdViewPolicy::assetNameOfView(const platform::View* view)
{
    const auto& assetViews = liveAssetViews();
    auto found = std::find_if(assetViews.begin(), assetViews.end(),
                              [view](const auto& entry) { return entry.first.get() == view; });
    if (found == assetViews.end())
        return std::nullopt;
    // With duplicate entries, the first match decides the name.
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
    // Binding the same ad again would repeat the unload and load reports, so it is skipped.
    if (nativeAd == m_nativeAd)
        return;
    if (auto* adView = m_adView.get(); adView && m_nativeAd)
        m_nativeAd->reportDidUnloadFromView(*adView);
    // The badge and the overlay belong to the ad that goes: they go back to it.
    m_adChoices.takeBackAdViews();
    m_nativeAd = std::move(nativeAd);
    // Placed only after the new ad is stored, so the views go to that ad.
    m_adChoices.placeAdViews();
    m_taps.beginObservingVideoClickNotifications();
    // The old monitoring ends even when the new ad is null, and in that case nothing restarts.
    finishAdExposureMonitoring();
    m_impression.stopMonitoring();
    if (!m_nativeAd)
        return;
    m_adExposureMonitor = DVAAdExposureMonitor::create(m_adView.get(), m_nativeAd->adUnitID());
    // create may give null, and then the ad runs without exposure monitoring.
    if (m_adExposureMonitor)
        m_adExposureMonitor->startMonitoring();
    if (auto* adView = m_adView.get()) {
        // Converts the weak maps into plain pointers, leaving out views that have gone.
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
    // Impression tracking restarts on a later turn, weakly held like the stop in unregisterAdView.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->m_impression.handleImpressionTracking();
    });
}

void DVANativeAdViewPolicy::adViewDidLayoutSubviews()
{
    m_adChoices.orderViews();
    m_impression.adViewDidLayoutSubviews();
}

void DVANativeAdViewPolicy::adViewDidMoveToSuperview()
{
    m_adChoices.orderViews();
    m_impression.adViewDidMoveToSuperview();
}

// Signals.

platform::Dictionary
DVANativeAdViewPolicy::tapHandlingEnvironmentWithTapLocationTappedViewName(const platform::Point& location,
                                                                           const std::string& assetName)
{
    // With no ad view the signals are empty, but click_signal is still added.
    platform::Dictionary environment = nativeAdSignalDictionary();
    environment.set("click_signal",
                    platform::Dictionary{{"asset_id", assetName},
                                         {"click_point", platform::Dictionary{{"x", location.x},
                                                                              {"y", location.y},
                                                                              {"relative_to", "ad_view"}}}});
    return environment;
}

platform::Dictionary DVANativeAdViewPolicy::nativeAdSignalDictionary()
{
    auto* adView = m_adView.get();
    if (!adView)
        return {};
    platform::Dictionary adViewFrame = rectDictionary(DVANativeAdFrameInView(*adView, nullptr), "window");
    platform::Dictionary assets;
    // A later entry under the same key overwrites an earlier one.
    auto merge = [&assets](const platform::Dictionary& entry) {
        for (const auto& [key, value] : entry)
            assets.set(key, value);
    };
    for (const auto& [weakView, assetName] : liveAssetViews()) {
        // Every entry returned by liveAssetViews is live, so the dereference holds. AdChoices
        // asset views are left out of the signals.
        if (!DVAIsAdChoicesViewAssetID(assetName))
            merge(assetViewSignals(*weakView.get(), assetName, *adView));
    }
    auto* content = m_adChoices.findAdChoicesContentView();
    // Attribution icon and text are added only when the AdChoices content view is shown and is an
    // attribution view, under the names the taps part holds.
    if (auto* attribution =
            content && !content->isHidden() ? dynamic_cast<DVANativeAdAttributionView*>(content) : nullptr) {
        const auto& names = m_taps.assetNames();
        merge(assetViewSignals(attribution->iconView(), names.attributionIcon, *adView));
        merge(assetViewSignals(attribution->textView(), names.attributionText, *adView));
    }
    platform::Dictionary scroll{{"contained_in_scroll_view", 0}};
    // Only the nearest scroll view ancestor is described; with none, contained_in_scroll_view
    // stays 0.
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

void DVANativeAdViewPolicy::finishAdExposureMonitoring()
{
    if (!m_adExposureMonitor)
        return;
    m_adExposureMonitor->finishMonitoring();
    // Reset after finishing, so the destructor's later call does nothing more.
    m_adExposureMonitor.reset();
}

} // namespace ads
