/*
 * Holds one native ad's state, built either from the ad's JSON (tracking URLs, click actions,
 * viewability and the publisher permission flags) or around a mediated adapter's assets. Clicks
 * and impressions go to the adapter when there is one and, for JSON ads, to scripts in the slot's
 * ad view as JSON messages. It also gates the publisher reporting calls and matches requested
 * assets against finished ones to answer load handlers. It keeps the pending custom 1.5-click,
 * which the slot sets and later clicks confirm or cancel, and forwards slot and adapter events to
 * delegates on the main thread. A statistics record made while shown is filed on destruction.
 */
#include "ads/native/DVANativeAd.h"

#include "ads/native/DVANativeClickConfirmingViewMonitor.h"

#include "ads/core/DVATouchSignals.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/loading/DVAAdLoaderOptions.h"
#include "ads/loading/DVAAdPreprocessor.h"
#include "ads/telemetry/DVADebugSignal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

// Logged instead of acting by the publisher reporting calls whose permission flag the ad's JSON
// did not set.
constexpr const char* kNotEnabledMessage =
    "This feature has not been enabled for your account and is a no-op. If you are interested in using this "
    "feature, reach out to your account manager.";

// Copies the string when getString finds one; otherwise the result is nullopt.
std::optional<std::string> stringForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    const std::string* text = dictionary.getString(key);
    return text ? std::optional(*text) : std::nullopt;
}

// False for a null dictionary or a missing key; otherwise the value's own boolValue.
bool boolForKey(const platform::Dictionary* dictionary, std::string_view key)
{
    const platform::Value* value = dictionary ? dictionary->get(key) : nullptr;
    return value && value->boolValue();
}

} // namespace

// True only for the three IDs listed; any other ID, empty included, is not a media view asset.
bool DVAIsMediaViewAssetID(std::string_view assetID)
{
    return assetID == "2011" || assetID == "1009" || assetID == "3010";
}

bool DVAIsAdChoicesViewAssetID(std::string_view assetID)
{
    return assetID == "2012" || assetID == "1010" || assetID == "3013";
}

// Records are grouped by template ID, and this keeps those whose "ad_unit_id" string equals
// adUnitID, skipping entries that are not dictionaries. With records A and B for unit x and C for
// unit y under one template, asking for x gives [A, B]; asking for z gives nullopt, as does an
// unknown template.
std::optional<platform::Array> DVANativeAdStatisticsForAdUnit(const std::string& adUnitID,
                                                              const std::string& templateID)
{
    auto records = DVAApplication::sharedInstance().nativeAdStatistics().objectForKeyedSubscript(templateID);
    const platform::Array* list = records ? records->asArray() : nullptr;
    if (!list)
        return std::nullopt;
    platform::Array matching;
    for (const auto& record : *list) {
        const platform::Dictionary* dictionary = record.asDictionary();
        const std::string* recordAdUnitID = dictionary ? dictionary->getString("ad_unit_id") : nullptr;
        if (recordAdUnitID && *recordAdUnitID == adUnitID)
            matching.push_back(record);
    }
    if (matching.empty())
        return std::nullopt;
    return matching;
}

// Every field is optional: a missing key keeps the member's default, so an empty JSON yields an ad
// with no tracking and every publisher permission false. m_hasAdConfiguration is what later lets
// script calls through.
DVANativeAd::DVANativeAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options)
    : m_adNetworkClassName(DVASlot::kUnmediatedAdapterClassName), m_adConfiguration(adJSON),
      m_hasAdConfiguration(true),
      m_clickConfirmingViewMonitor(std::make_unique<DVANativeClickConfirmingViewMonitor>(*this))
{
    if (const platform::Dictionary* tracking = adJSON.getDictionary("tracking_urls_and_actions")) {
        m_doruvaClickTrackingURLString = stringForKey(*tracking, "doruva_click_tracking_url");
        if (const platform::Value* urls = tracking->get("third_party_click_tracking_urls");
            urls && urls->asArray()) {
            // Non-string entries are skipped and repeats collapse in the set.
            for (const auto& url : *urls->asArray()) {
                if (const std::string* text = url.asString())
                    m_thirdPartyClickTrackingURLs.insert(*text);
            }
        }
        if (const platform::Value* actions = tracking->get("click_actions"); actions && actions->asArray())
            m_clickActions = *actions->asArray();
        if (const platform::Dictionary* viewability = tracking->getDictionary("viewability"))
            m_viewabilityConfigurations = *viewability;
    }
    m_debugSignalInformation = stringForKey(adJSON, "debug_signals");
    // The permission flags come from nested dictionaries; a missing dictionary reads as false
    // through boolForKey.
    m_publisherRenderAdChoicesAllowed =
        boolForKey(adJSON.getDictionary("attribution"), "allow_pub_rendering");
    const platform::Dictionary* eventReporting = adJSON.getDictionary("allow_pub_event_reporting");
    m_publisherClickReportingAllowed = boolForKey(eventReporting, "click_reporting");
    m_publisherTouchReportingAllowed = boolForKey(eventReporting, "touch_reporting");
    m_publisherImpressionReportingAllowed = boolForKey(eventReporting, "impression_reporting");
    // This flag sits at the top level of the JSON.
    m_customOnePointFiveClickWhitelisted = boolForKey(&adJSON, "custom_one_point_five_click_enabled");
    readAttributionCorner(options);
}

// A mediated ad has no JSON, so m_hasAdConfiguration is false: callScriptFunctionWithJSON drops
// every call, and the JSON-only click and impression paths end after reaching the adapter.
DVANativeAd::DVANativeAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                         const DVANativeAdMediatedAssets& assets, const DVAAdConfiguration& options)
    : m_adNetworkClassName(assets.adNetworkClassName), m_adConfiguration(), m_hasAdConfiguration(false),
      m_extraAssets(assets.extraAssets), m_mediatedNativeAd(std::move(mediatedNativeAd)),
      m_mediatedNotificationObject(assets.notificationObject),
      m_clickConfirmingViewMonitor(std::make_unique<DVANativeClickConfirmingViewMonitor>(*this))
{
    readAttributionCorner(options);
}

void DVANativeAd::readAttributionCorner(const DVAAdConfiguration& options)
{
    auto viewOptions = options.optionNamed("DVANativeAdViewAdOptions");
    // Only an option of type DVANativeAdViewAdOptions sets the corner; otherwise the corner keeps
    // its default.
    if (auto* adViewOptions = dynamic_cast<DVANativeAdViewAdOptions*>(viewOptions.get()))
        m_attributionCorner = adViewOptions->preferredAdChoicesPosition;
}

void DVANativeAd::setMediatedNativeAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                      std::string adNetworkClassName)
{
    MAIN_THREAD_ONLY();
    m_mediatedNativeAd = std::move(mediatedNativeAd);
    m_adNetworkClassName = std::move(adNetworkClassName);
}

void DVANativeAd::observeNotificationsFromMediatedNativeAd()
{
    // Needs both the object the adapter posts from and the adapter itself; without either, nothing
    // is observed.
    if (!m_mediatedNotificationObject || !m_mediatedNativeAd)
        return;
    using Handler = void (*)(DVANativeAd&);
    // Non-capturing lambdas convert to plain function pointers, so one table maps each
    // notification name to its action: the first two report to the adapter and the other four
    // reach the delegate.
    const std::pair<const char*, Handler> handlers[] = {
        {kDVAMediatedNativeAdDidRecordImpressionNotification,
         [](DVANativeAd& ad) { ad.m_mediatedNativeAd->reportAdNetworkImpression(); }},
        {kDVAMediatedNativeAdDidRecordClickNotification,
         [](DVANativeAd& ad) { ad.m_mediatedNativeAd->reportAdNetworkClick(); }},
        {kDVAMediatedNativeAdWillPresentScreenNotification,
         [](DVANativeAd& ad) { ad.forwardToDelegate(&DVANativeAdDelegate::nativeAdWillPresentScreen); }},
        {kDVAMediatedNativeAdWillDismissScreenNotification,
         [](DVANativeAd& ad) { ad.forwardToDelegate(&DVANativeAdDelegate::nativeAdWillDismissScreen); }},
        {kDVAMediatedNativeAdDidDismissScreenNotification,
         [](DVANativeAd& ad) { ad.forwardToDelegate(&DVANativeAdDelegate::nativeAdDidDismissScreen); }},
        {kDVAMediatedNativeAdWillLeaveApplicationNotification,
         [](DVANativeAd& ad) { ad.forwardToDelegate(&DVANativeAdDelegate::nativeAdWillLeaveApplication); }},
    };
    for (const auto& [name, handler] : handlers) {
        // Each handler holds only a weak pointer, so a notification that arrives after the ad is
        // gone does nothing.
        m_mediatedAdObservers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, m_mediatedNotificationObject,
            [weakSelf = weak_from_this(), handle = handler](const platform::Notification&) {
                // Adapters may announce from any thread; the ad and the waterfall's callbacks live on
                // the main thread, as does every publisher callback.
                DVARunOnMainThread([weakSelf, handle] {
                    if (auto self = weakSelf.lock())
                        handle(*self);
                });
            }));
    }
}

DVANativeAd::~DVANativeAd()
{
    // The statistics record, if reportIsMediaContentRendered made one, is filed as the ad goes.
    fileStatistics();
}

std::optional<platform::URL> DVANativeAd::supportHTMLURL()
{
    return DVAAdPreprocessor::supportHTMLURL();
}

void DVANativeAd::setSlot(std::shared_ptr<DVASlot> slot)
{
    MAIN_THREAD_ONLY();
    // Setting the same slot again does nothing; a null slot is stored without further setup.
    if (slot == m_slot)
        return;
    m_slot = std::move(slot);
    if (!m_slot)
        return;
    // The ad becomes the slot's owner, and the slot's ad view gets the current root view
    // controller, which may still be null.
    m_slot->setOwner(platform::WeakPtr<DVASlotOwner>(this));
    if (auto* adView = m_slot->adView())
        adView->setViewController(m_rootViewController.get());
}

void DVANativeAd::setRootViewController(platform::ViewController* rootViewController)
{
    MAIN_THREAD_ONLY();
    m_rootViewController = rootViewController;
    // Keeps an existing ad view in step; if no slot exists yet, setSlot passes the stored
    // controller on later.
    if (auto* adView = m_slot ? m_slot->adView() : nullptr)
        adView->setViewController(rootViewController);
}

void DVANativeAd::callScriptFunctionWithJSON(std::string_view function, const platform::Dictionary& argument)
{
    // The ad's values reach the script as JSON data, never as script text; a value JSON cannot carry
    // (a publisher's date, say) drops the call.
    auto* adView = m_slot ? m_slot->adView() : nullptr;
    // Mediated ads, a missing ad view and values JSON cannot carry all end here silently.
    if (!m_hasAdConfiguration || !adView || !platform::isJsonSafe(platform::Value(argument)))
        return;
    adView->callScriptFunctionAsynchronously(std::string(function), {platform::Value(argument)});
}

// Clicks and impressions.

void DVANativeAd::performClickOnViewAssetNameEnvironment(platform::View* view,
                                                         const std::optional<std::string>& assetName,
                                                         const platform::Dictionary& environment)
{
    MAIN_THREAD_ONLY();
    // An adapter that handles clicks itself takes the click alone; otherwise it is told, and the
    // ad's own path continues.
    if (m_mediatedNativeAd) {
        if (m_mediatedNativeAd->adapterHandlesUserClicks())
            return;
        m_mediatedNativeAd->reportClickOnAssetWithNameViewViewController(assetName, view,
                                                                         m_rootViewController.get());
    }
    // The ad's own click needs an asset name and a JSON configuration.
    if (!assetName || !m_hasAdConfiguration)
        return;
    // With a pending unconfirmed click, a click on the confirming view confirms it and stops
    // there, while a click on any other view cancels it and is then sent as a new click. A click
    // with no view skips this step.
    if (view && clickNeedsConfirming()) {
        if (view == m_clickConfirmingViewMonitor->clickConfirmingView())
            return confirmClick();
        cancelUnconfirmedClick();
    }
    platform::Dictionary message = environment;
    message.set("ad", m_adConfiguration);
    // Wall-clock seconds become whole milliseconds: 12.5 s gives 12500.
    auto milliseconds = static_cast<int64_t>(platform::Clock::current().wallTimeSeconds() * 1000);
    message.set("click", platform::Dictionary{
                             {"template", adFormatTemplateID()},
                             {"asset", *assetName},
                             {"sdk_version", kDVASDKVersionNumber},
                             {"timestamp", milliseconds},
                             {"custom_one_point_five_click_eligible", isCustomOnePointFiveClickEligible()},
                         });
    callScriptFunctionWithJSON("doruva.zeva.nativeAds.handleClickDmsg", message);
}

void DVANativeAd::recordImpressionWithEnvironment(const platform::Dictionary& environment)
{
    MAIN_THREAD_ONLY();
    // The flag is set before the adapter check, so an impression counts as recorded even when the
    // adapter handles impressions and nothing else is sent.
    if (m_hasRecordedImpression)
        return;
    m_hasRecordedImpression = true;
    if (m_mediatedNativeAd && m_mediatedNativeAd->adapterHandlesUserImpressions())
        return;
    // Without a slot the debug signal goes with no ad unit ID, and without "debug_signals" in the
    // JSON it carries an empty string.
    DVASendDebugSignal(m_slot ? std::optional(m_slot->adUnitID()) : std::nullopt,
                       m_debugSignalInformation.value_or(""));
    // The adapter is told first and then the script gets the ping, which a mediated ad drops.
    if (m_mediatedNativeAd)
        m_mediatedNativeAd->reportImpression();
    platform::Dictionary message = environment;
    message.set("ad", m_adConfiguration);
    callScriptFunctionWithJSON("doruva.zeva.nativeAds.handleImpressionPing", message);
}

void DVANativeAd::pingDownloadedImpressionURLs()
{
    MAIN_THREAD_ONLY();
    // Sent at most once per ad, like the impression.
    if (m_hasRecordedDownloadedImpression)
        return;
    m_hasRecordedDownloadedImpression = true;
    callScriptFunctionWithJSON("doruva.zeva.nativeAds.handleDownloadedImpressionPing",
                               platform::Dictionary{{"ad", m_adConfiguration}});
}

void DVANativeAd::performClickWithData(const std::optional<platform::Dictionary>& clickData)
{
    // Each publisher reporting call checks its permission first, then rejects missing data,
    // logging either case.
    if (!m_publisherClickReportingAllowed)
        return DVALogPublicMessage(kNotEnabledMessage);
    if (!clickData)
        return DVALogPublicMessage("clickData cannot be nil.");
    std::optional<std::string> assetName;
    // The asset name is the "asset_id" string under "click_signal"; without it the adapter still
    // hears of the click, but the ad's own click stops.
    if (const platform::Dictionary* signal = clickData->getDictionary("click_signal"))
        assetName = stringForKey(*signal, "asset_id");
    // With no view, the 1.5-click confirmation step is skipped.
    performClickOnViewAssetNameEnvironment(nullptr, assetName, {{"provided_signals", *clickData}});
}

void DVANativeAd::reportTouchEventWithData(const std::optional<platform::Dictionary>& touchData)
{
    if (!m_publisherTouchReportingAllowed)
        return DVALogPublicMessage(kNotEnabledMessage);
    if (!touchData)
        return DVALogPublicMessage("touchData cannot be nil.");
    const platform::Value* x = touchData->get("x");
    const platform::Value* y = touchData->get("y");
    const platform::Value* duration = touchData->get("duration_ms");
    // All three values must be present; a partial touch is dropped without a log.
    if (!x || !y || !duration)
        return;
    // Clamping to ±1e15 keeps llround within int64_t, and non-finite values become 0: 12.6 gives
    // 13, 1e20 gives 1000000000000000 and NaN gives 0.
    auto rounded = [](const platform::Value& value) {
        double number = value.doubleValue();
        return std::isfinite(number) ? static_cast<int64_t>(std::llround(std::clamp(number, -1e15, 1e15)))
                                     : 0;
    };
    // Values are rounded before the hop, so the closure holds plain integers.
    DVARunOnMainThread([x = rounded(*x), y = rounded(*y), duration = rounded(*duration)] {
        DVARecordTouchSignal(x, y, duration);
    });
}

bool DVANativeAd::recordImpressionWithData(const std::optional<platform::Dictionary>& impressionData)
{
    if (!m_publisherImpressionReportingAllowed) {
        DVALogPublicMessage(kNotEnabledMessage);
        return false;
    }
    if (!impressionData) {
        DVALogPublicMessage("impressionData cannot be nil.");
        return false;
    }
    recordImpressionWithEnvironment({{"provided_signals", *impressionData}});
    // Also true when an impression had already been recorded, because this reports the flag, not
    // whether this call sent anything.
    return m_hasRecordedImpression;
}

void DVANativeAd::reportDidLoadInViewClickableAssetViewsNonclickableAssetViews(
    platform::View& view, const DVANativeAssetViews& clickable, const DVANativeAssetViews& nonclickable)
{
    MAIN_THREAD_ONLY();
    // Rendering and untracking are reported only to a mediated adapter; a JSON ad ignores them.
    if (m_mediatedNativeAd)
        m_mediatedNativeAd
            ->reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(
                view, clickable, nonclickable, m_rootViewController.get());
}

void DVANativeAd::reportDidUnloadFromView(platform::View& view)
{
    MAIN_THREAD_ONLY();
    if (m_mediatedNativeAd)
        m_mediatedNativeAd->reportMediatedAdShouldUntrackView(view);
}

void DVANativeAd::reportIsMediaContentRendered(bool usesMediaView)
{
    // Without an ad unit ID no record is made, and fileStatistics files nothing.
    if (!m_adUnitID)
        return;
    // Each call replaces the record, so only the last one is filed; timestamp_ms is seconds since
    // boot times 1000.
    m_statistics = {
        {"template_id", adFormatTemplateID()},
        {"ad_unit_id", *m_adUnitID},
        {"timestamp_ms", DVASecondsSinceBoot() * 1000},
        {"uses_media_view", usesMediaView ? 1 : 0},
    };
}

void DVANativeAd::fileStatistics()
{
    // template_id marks that a record exists; with no record, nothing is filed.
    const std::string* templateID = m_statistics.getString("template_id");
    if (!templateID)
        return;
    auto& statistics = DVAApplication::sharedInstance().nativeAdStatistics();
    // The record is appended under its template ID without notifying the store's delegate, then
    // the list is trimmed to the setting's count, or to the default.
    statistics.addObjectToArrayWithKeyShouldNotifyDelegate(m_statistics, *templateID, false);
    statistics.setMaxSizeForArrayWithKey(
        DVASettingsInteger(kStatisticsMaxCountSetting, kDefaultStatisticsMaxCount), *templateID);
}

// Asset loading.

bool DVANativeAd::shouldLoadAssets() const
{
    MAIN_THREAD_ONLY();
    // True until the first load's queued step has run.
    return !m_assetLoadingStarted;
}

void DVANativeAd::loadAssetsWithCompletionHandler(AssetLoadCompletionHandler completion)
{
    MAIN_THREAD_ONLY();
    // Handlers accumulate across calls; an empty one is not stored.
    if (completion)
        m_assetLoadCompletionHandlers.push_back(std::move(completion));
    // Later in this turn the format requests the assets it starts to load; they count.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_assetLoadingStarted = true;
        self->notifyLoadingDelegateIfAllRequestedAssetsHaveLoaded();
    });
}

void DVANativeAd::addAssetWithNameToRequestedAssets(const std::string& name)
{
    m_requestedAssets.insert(name);
}

void DVANativeAd::finishedLoadingAssetWithName(const std::string& name)
{
    // Any finished name counts as completed, but only requested names matter to the check.
    m_completedAssets.insert(name);
    notifyLoadingDelegateIfAllRequestedAssetsHaveLoaded();
}

void DVANativeAd::failedToLoadAssetWithName(const std::string& name)
{
    // A failed asset also counts as completed, so an optional failure does not stall the load.
    m_completedAssets.insert(name);
    // After the first required failure, later failures change nothing.
    if (m_requiredAssetError)
        return;
    // requiredAssets decides: a failed optional asset only re-runs the check.
    if (!requiredAssets().contains(name))
        return notifyLoadingDelegateIfAllRequestedAssetsHaveLoaded();
    m_requiredAssetError =
        DVARequestErrorWithDescription(kDVAErrorInternalError, "Failed to load a required asset.");
    callAndClearAssetLoadCompletionHandlersWithError(m_requiredAssetError);
}

void DVANativeAd::notifyLoadingDelegateIfAllRequestedAssetsHaveLoaded()
{
    // After a required asset failed the outcome is final: a handler recorded since gets the same error.
    if (m_requiredAssetError)
        return callAndClearAssetLoadCompletionHandlersWithError(m_requiredAssetError);
    // std::includes needs both containers to iterate in sorted order. Requested {body, headline}
    // with completed {headline} waits; once body completes, the handlers get success.
    if (!std::includes(m_completedAssets.begin(), m_completedAssets.end(), m_requestedAssets.begin(),
                       m_requestedAssets.end()))
        return;
    callAndClearAssetLoadCompletionHandlersWithError(std::nullopt);
}

void DVANativeAd::callAndClearAssetLoadCompletionHandlersWithError(
    const std::optional<platform::Error>& error)
{
    MAIN_THREAD_ONLY();
    // The list is swapped out before dispatch, so a handler added later waits for the next check;
    // each handler runs on a later main-queue turn with its own copy of the error.
    for (auto& handler : std::exchange(m_assetLoadCompletionHandlers, {}))
        platform::DispatchQueue::main().async([handler = std::move(handler), error] { handler(error); });
}

// Custom 1.5-click.

bool DVANativeAd::publisherOptsInCustomOnePointFiveClick() const
{
    MAIN_THREAD_ONLY();
    return m_publisherOptsInCustomOnePointFiveClick;
}

void DVANativeAd::setPublisherOptsInCustomOnePointFiveClick(bool optsIn)
{
    MAIN_THREAD_ONLY();
    m_publisherOptsInCustomOnePointFiveClick = optsIn;
}

bool DVANativeAd::clickNeedsConfirming() const
{
    MAIN_THREAD_ONLY();
    return m_clickNeedsConfirming;
}

std::optional<std::string> DVANativeAd::unconfirmedClickIdentifier() const
{
    MAIN_THREAD_ONLY();
    return m_unconfirmedClickIdentifier;
}

double DVANativeAd::unconfirmedClickTimestamp() const
{
    MAIN_THREAD_ONLY();
    return m_unconfirmedClickTimestamp;
}

bool DVANativeAd::isCustomOnePointFiveClickEligible() const
{
    // Eligible only when the setting (default true), the JSON's whitelist flag and the publisher's
    // opt-in all hold.
    return DVASettingsBool(kOnePointFiveClickSetting, true) && m_customOnePointFiveClickWhitelisted &&
           publisherOptsInCustomOnePointFiveClick();
}

double DVANativeAd::confirmationClickTimeInterval() const
{
    double timestamp = unconfirmedClickTimestamp();
    // Seconds since the unconfirmed click, or 0 when none is recorded: a click at 100.0 s
    // confirmed at 100.25 s gives 0.25.
    return timestamp > 0 ? platform::Clock::current().wallTimeSeconds() - timestamp : 0;
}

void DVANativeAd::confirmClick()
{
    MAIN_THREAD_ONLY();
    // With nothing pending, there is nothing to confirm.
    if (!clickNeedsConfirming())
        return;
    platform::Dictionary message{{"messageType", "onePointFiveClick"}};
    // time_interval is in milliseconds, so 0.25 s becomes 250; a zero interval is left out, as is
    // a missing identifier.
    if (double interval = confirmationClickTimeInterval(); interval > 0)
        message.set("time_interval", interval * 1000);
    if (auto identifier = unconfirmedClickIdentifier())
        message.set("id", *identifier);
    if (auto* adView = m_slot ? m_slot->adView() : nullptr)
        adView->postJSNotificationUserInfo("sendMessageToNativeJs", message);
    // The pending click is cleared whether or not an ad view received the message.
    resetUnconfirmedClick();
}

void DVANativeAd::cancelUnconfirmedClick()
{
    // The state is cleared at once; the delegate hears later on the main thread, and only if both
    // the ad and the delegate still exist.
    resetUnconfirmedClick();
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (auto* delegate = self ? self->m_unconfirmedClickDelegate.get() : nullptr)
            delegate->nativeAdDidCancelUnconfirmedClick(*self);
    });
}

void DVANativeAd::resetUnconfirmedClick()
{
    MAIN_THREAD_ONLY();
    m_clickNeedsConfirming = false;
    m_unconfirmedClickIdentifier.reset();
    m_unconfirmedClickTimestamp = 0;
    // The confirming view stops being tracked along with the pending state.
    unregisterClickConfirmingView();
}

void DVANativeAd::registerClickConfirmingView(platform::View& view)
{
    platform::WeakPtr<platform::View> weakView(&view);
    // Tracking happens on the main thread and is skipped if the ad or the view is gone by then.
    DVARunOnMainThread([weakSelf = weak_from_this(), weakView] {
        auto self = weakSelf.lock();
        if (self && weakView)
            self->m_clickConfirmingViewMonitor->trackClickConfirmingView(*weakView.get());
    });
}

void DVANativeAd::unregisterClickConfirmingView()
{
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->m_clickConfirmingViewMonitor->untrackClickConfirmingView();
    });
}

// Slot events.

void DVANativeAd::forwardToDelegate(void (DVANativeAdDelegate::*event)(DVANativeAd&))
{
    // Calls the given delegate method on the main thread; a destroyed ad or an absent delegate
    // drops the event.
    DVARunOnMainThread([weakSelf = weak_from_this(), event] {
        auto self = weakSelf.lock();
        if (auto* delegate = self ? self->m_delegate.get() : nullptr)
            (delegate->*event)(*self);
    });
}

void DVANativeAd::slotWillPresentScreen(DVASlot&)
{
    // Each slot event maps onto the delegate method with the matching name.
    forwardToDelegate(&DVANativeAdDelegate::nativeAdWillPresentScreen);
}

void DVANativeAd::slotWillDismissScreen(DVASlot&)
{
    forwardToDelegate(&DVANativeAdDelegate::nativeAdWillDismissScreen);
}

void DVANativeAd::slotDidDismissScreen(DVASlot&)
{
    forwardToDelegate(&DVANativeAdDelegate::nativeAdDidDismissScreen);
}

void DVANativeAd::slotWillLeaveApplication(DVASlot&)
{
    forwardToDelegate(&DVANativeAdDelegate::nativeAdWillLeaveApplication);
}

void DVANativeAd::slotDidRecordImpression(DVASlot&)
{
    forwardToDelegate(&DVANativeAdDelegate::nativeAdDidRecordImpression);
}

void DVANativeAd::slotDidRecordClick(DVASlot&)
{
    forwardToDelegate(&DVANativeAdDelegate::nativeAdDidRecordClick);
}

void DVANativeAd::slotDidReceiveUnconfirmedClickWithClickInfo(DVASlot&, const platform::Dictionary& clickInfo)
{
    auto assetID = stringForKey(clickInfo, "asset_id");
    const platform::Value* identifier = clickInfo.get("id");
    // Needs an "asset_id" string and a non-null "id"; otherwise the click is ignored.
    if (!assetID || !identifier || identifier->isNull())
        return;
    // A missing timestamp reads as 0, which confirmationClickTimeInterval treats as no timestamp.
    double timestamp = clickInfo.get("timestamp") ? clickInfo.get("timestamp")->doubleValue() : 0;
    // The click is recorded before the delegate hears of it, so the delegate may confirm it at once.
    DVARunOnMainThread(
        [weakSelf = weak_from_this(), assetID = *assetID, timestamp, identifier = identifier->stringValue()] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->m_clickNeedsConfirming = true;
            // A non-finite timestamp is stored as 0, so the interval is left out on confirmation.
            self->m_unconfirmedClickTimestamp = std::isfinite(timestamp) ? timestamp : 0;
            self->m_unconfirmedClickIdentifier = identifier;
            if (auto* delegate = self->m_unconfirmedClickDelegate.get())
                delegate->nativeAdDidReceiveUnconfirmedClickOnAssetID(*self, assetID);
        });
}

} // namespace ads
