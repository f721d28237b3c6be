// The slot's response processing: a fetched response is rendered into the ad view, handed to the
// mediation waterfall or to the publisher by its type, and the rendered view is put in place (with the
// size the response asked for, by the slot's size negotiation).

#include "ads/loading/DVASlot.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVASafeBrowsingReporter.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

struct AbsentOwner final : DVASlotOwner {};

bool isBlank(const std::optional<std::string>& html)
{
    return !html || platform::trim(*html).empty();
}

// A slot made without an ad view, or whose view its owner's tree has let go, cannot render.
platform::Error noAdViewError()
{
    return DVARequestErrorWithDescription(kDVAErrorInternalError, "No ad view to render the ad in.");
}

// The response header a mediation configuration falls back on (the fetcher lower-cases their names).
std::optional<platform::Value> responseHeader(const DVAAd& ad, std::string_view name)
{
    if (!ad.responseHeaders())
        return std::nullopt;
    const platform::Value* value = ad.responseHeaders()->get(name);
    return value ? std::optional(*value) : std::nullopt;
}

// The opener keeps a protection of its own: the ad's reporter is shared and never changes.
std::shared_ptr<DVAAutoClickProtection> autoClickProtectionOfAd(const DVAAd& ad)
{
    const auto& reporter = ad.safeBrowsingReporter();
    if (!reporter || !reporter->autoClickProtection())
        return nullptr;
    return std::make_shared<DVAAutoClickProtection>(*reporter->autoClickProtection());
}

} // namespace

void DVASlot::processAdResponse(const std::shared_ptr<DVAAd>& ad)
{
    // Owners hear from here on, and may let the slot go.
    auto self = shared_from_this();
    if (m_adLoadActionTimeRecorder) {
        m_adLoadActionTimeRecorder->endTimingVariableWithName("arf_ios");
        m_adLoadActionTimeRecorder->endTimingVariableWithName("nwl_ios");
        m_adLoadActionTimeRecorder->startTimingVariableWithName("awr_ios");
    }
    startedProcessingAd(*ad);
    finishViewabilityReporting();
    switch (ad->responseType()) {
    case DVAAdResponseType::HTML:
    case DVAAdResponseType::Native:
        return processStandardAdResponse(ad);
    case DVAAdResponseType::Mediation:
        if (m_adLoadActionTimeRecorder)
            m_adLoadActionTimeRecorder->setCustomizedParameterValueForKey(platform::Value("1"),
                                                                          "is_mediation");
        return processMediationAdResponse(ad);
    case DVAAdResponseType::CustomRendering:
        return processCustomRenderingAdResponse(ad);
    default:
        return;
    }
}

void DVASlot::processStandardAdResponse(const std::shared_ptr<DVAAd>& ad)
{
    if (auto* owner = m_owner.get()) {
        auto handling = owner->slotShouldProcessAdResponseError(*this, ad);
        if (handling.isError())
            return didFailToReceiveAdWithErrorShouldCancelPendingActions(handling.releaseError(), false);
        if (handling.value() == DVASlotAdResponseHandling::TakenByOwner) {
            didReceiveValidAd();
            DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
            return;
        }
    }
    m_loadingAd = ad;
    m_reloadTimer.setInterval(ad->reloadInterval());
    scheduleAdReloadTimer();
    if (ad->customAdSizeString()) {
        m_sizes.setNewAdSize(m_adType.isInterstitial()
                                 ? platform::Size()
                                 : DVAParseCGSizeFromSizeString(*ad->customAdSizeString()));
    }
    auto* adView = m_adView.get();
    if (adView)
        adView->setScrollEnabled(ad->isScrollEnabled());
    if (isBlank(ad->adHTML()))
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), false);
    if (!adView)
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(noAdViewError(), false);
    // An ad network's script ad before this one left its own delegate on the ad view, which reports
    // only its first load and only once it sees pixels: this ad's load is reported as any other's.
    if (m_adViewServesAdNetworkScript) {
        adView->useBannerAdViewDelegate(shared_from_this());
        m_adViewServesAdNetworkScript = false;
    }
    adView->setAdDebugDialogString(ad->debugDialogString());
    adView->setOpenerAutoClickProtection(autoClickProtectionOfAd(*ad));
    willLoadAdHTMLInWebView();
    setViewForAdUsingView(adView->view());
    // The owner's resize may have taken the view down with it.
    if (auto* shownAdView = m_adView.get())
        shownAdView->setAd(ad);
}

void DVASlot::willLoadAdHTMLInWebView()
{
    MAIN_THREAD_ONLY();
    setState(DVASlotState::RenderingAd);
}

void DVASlot::didLoadAdHTMLInWebView()
{
    MAIN_THREAD_ONLY();
    finishedLoadingAdResponse(m_loadingAd);
    if (auto* adView = m_adView.get())
        adView->setTouched(false);
    m_timeLastLoaded = DVAMonotonicMilliseconds();
    if (m_ad)
        m_ad->statistics()->setObjectForKeyShouldNotifyDelegate(m_timeLastLoaded, "tload", true);
    postVolumeNotification();
}

void DVASlot::finishedLoadingAdResponse(std::shared_ptr<DVAAd> ad)
{
    MAIN_THREAD_ONLY();
    m_ad = std::move(ad);
    m_loadingAd.reset();
    m_impressions.forgetImpression();
    finishViewabilityReporting();
    if (m_ad)
        m_ad->pingDebugSignal();
}

void DVASlot::loadAdNetworkJavaScriptRequest(const std::shared_ptr<DVAAd>& ad)
{
    if (isBlank(ad->adHTML())) {
        didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDescription(kDVAErrorNetworkError, "Empty ad HTML."), true);
        scheduleAdReloadTimer();
        return;
    }
    auto* adView = m_adView.get();
    if (!adView)
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(noAdViewError(), false);
    adView->useAdNetworkJavaScriptAdViewDelegate(shared_from_this(), ad->adNetworkPassbackURL());
    m_adViewServesAdNetworkScript = true;
    adView->setAd(ad);
}

void DVASlot::processMediationAdResponse(const std::shared_ptr<DVAAd>& ad)
{
    // A request that a mediation adapter made is one network's step of a waterfall already; a
    // waterfall inside it could nest without end.
    if (isBeingMediated())
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDescription(kDVAErrorMediationDataError,
                                           "A mediation response cannot answer a mediated request."),
            false);
    if (auto* owner = m_owner.get())
        owner->slotWillProcessMediatedAdResponse(*this, ad);
    if (!m_mediationManager)
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDescription(kDVAErrorMediationDataError,
                                           "Current class not set up for processing mediation."),
            false);
    ad->statistics()->setObjectForKeyShouldNotifyDelegate(true, "ismediation", true);
    setState(DVASlotState::FetchingAd);

    auto decoded = DVADecodedMediationResponse(ad->adHTML().value_or(""));
    if (decoded.isError())
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDefaultDescription(kDVAErrorMediationDataError), false);
    platform::Dictionary configDictionary = decoded.releaseValue();
    for (auto [key, header] : {std::pair{"default_slot_sz", "x-zeva-ad-slot-size"},
                               std::pair{"default_ad_sz", "x-zeva-ad-size"}}) {
        if (!configDictionary.get(key))
            DVASetObjectForKeyIfNotNil(configDictionary, key, responseHeader(*ad, header));
    }
    auto read = m_mediationManager->readMediationResponse(m_adUnitID, configDictionary);
    if (read.isError())
        return didFailToReceiveAdWithErrorShouldCancelPendingActions(read.releaseError(), false);

    finishedLoadingAdResponse(ad);
    if (ad->customAdSizeString())
        m_sizes.setNewAdSize(DVAParseCGSizeFromSizeString(*ad->customAdSizeString()));
    // The waterfall looks for the response's size; the slot's own type stays.
    bool banner = !m_adType.isInterstitial();
    DVAAdType adType = banner && m_sizes.hasNewAdSize()
                           ? DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize(m_sizes.newAdSize()))
                           : m_adType;
    m_mediationManager->mediateForAdType(adType);
    if (!banner)
        return;
    m_reloadTimer.setInterval(m_mediationManager->refreshInterval());
    scheduleAdReloadTimer();
}

void DVASlot::processCustomRenderingAdResponse(const std::shared_ptr<DVAAd>& ad)
{
    // Custom-rendered ads never refresh.
    setReloadable(false);
    deactivateReloadTimer();
    m_pendingCustomRenderingAd = ad;
    if (m_placement)
        renderPendingCustomRenderingAd();
}

void DVASlot::setPlacement(platform::View* placement)
{
    MAIN_THREAD_ONLY();
    m_placement = placement;
    if (!placement)
        return;
    if (auto* adView = m_adView.get())
        adView->didMoveToPlacement(*placement);
    if (m_pendingCustomRenderingAd)
        renderPendingCustomRenderingAd();
}

void DVASlot::renderPendingCustomRenderingAd()
{
    auto self = shared_from_this();
    auto shownAd = m_ad;
    auto pendingAd = std::move(m_pendingCustomRenderingAd);
    finishedLoadingAdResponse(pendingAd);
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    // Without an owner the ad is refused as an owner that does not answer refuses it.
    static AbsentOwner s_absentOwner;
    DVASlotOwner& owner = m_owner ? *m_owner.get() : s_absentOwner;
    auto rendered = owner.slotNotifyPublisherToRenderCustomRenderingAdError(*this, pendingAd);
    if (!rendered.isError())
        return;
    m_ad = std::move(shownAd);
    adFailedToReceiveContentWithError(rendered.releaseError());
}

void DVASlot::setViewForAdTakingView(std::unique_ptr<platform::View> view)
{
    MAIN_THREAD_ONLY();
    if (!view)
        return;
    // The owner adopts the view from a tree: the view waits in the application's placeholder, and
    // goes with the placeholder's tree when the owner does not take it.
    auto& placeholder = DVAApplication::placeholderView();
    auto& shown = placeholder.addSubview(std::move(view));
    setViewForAdUsingView(shown);
    platform::WeakPtr<platform::View> left(&shown);
    if (left && left->superview() == &placeholder)
        left->removeFromSuperview();
}

void DVASlot::setMediationConnector(const std::shared_ptr<DVAMediationConnector>& connector)
{
    MAIN_THREAD_ONLY();
    if (!connector)
        return;
    auto filledSlot = connector->slot();
    if (filledSlot.get() == this)
        return;
    finishedLoadingAdResponse(filledSlot ? filledSlot->ad() : nullptr);
    if (filledSlot)
        m_slotStats.takeUpStatisticsOf(filledSlot->slotStats());
    if (m_mediationManager)
        m_mediationManager->adoptReceivedConnector(connector);
}

bool DVASlot::isMediating() const
{
    return m_ad && m_ad->responseType() == DVAAdResponseType::Mediation;
}

std::optional<std::string> DVASlot::adNetworkClassName() const
{
    MAIN_THREAD_ONLY();
    if (m_state != DVASlotState::ValidAd)
        return std::nullopt;
    if (!isMediating())
        return kUnmediatedAdapterClassName;
    return m_mediationManager ? m_mediationManager->receivedAdapterClassName() : std::nullopt;
}

void DVASlot::presentMediatedInterstitialFromRootViewController(platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    if (m_adType.isInterstitial() && isMediating() && m_mediationManager)
        m_mediationManager->presentInterstitialFromRootViewController(rootViewController);
}

bool DVASlot::changeAdTypeTo(const DVAAdType& adType)
{
    MAIN_THREAD_ONLY();
    if (m_adType.isInterstitial() || adType.isInterstitial() || !m_mediationManager)
        return false;
    return m_mediationManager->changeAdTypeTo(adType);
}

} // namespace ads
