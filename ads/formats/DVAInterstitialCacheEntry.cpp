/*
 * Preloads one interstitial. The constructor makes a hidden, screen-sized slot owned by the entry
 * and starts loading a copy of the request marked with origin "cache". Four timing variables start
 * together and end in pairs: load or fail when the slot reports, then pop in
 * slotDidMoveToPlacement or discard in the destructor. The recorder is sent and cleared at that
 * second pair, so it reports only once. A failure that arrives after a load goes to the ad-did-end
 * handler instead of the timings.
 */
#include "ads/formats/DVAInterstitialCacheEntry.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVACSIReporter.h"
#include "ads/telemetry/DVACSITimeRecorder.h"
#include "platform/runloop/MainThread.h"

#include <utility>

namespace ads {

namespace {

constexpr const char* kLoadTiming = "cache:load";
constexpr const char* kFailTiming = "cache:fail";
constexpr const char* kPopTiming = "cache:pop";
constexpr const char* kDiscardTiming = "cache:discard";

} // namespace

DVAInterstitialCacheEntry::DVAInterstitialCacheEntry(const DVARequest& request, std::string adUnitID)
    : m_timeRecorder(DVACSITimeRecorder::initWithAction("cache_rq"))
{
    MAIN_THREAD_ONLY();
    m_timeRecorder->setCustomizedParameterValueForKey(platform::Value(DVARequest::sdkVersion()),
                                                      "sdkVersion");
    for (const char* variable : {kLoadTiming, kFailTiming, kPopTiming, kDiscardTiming})
        m_timeRecorder->startTimingVariableWithName(variable);

    auto webViewSettings = DVASettingsObject(DVAWebViewConfiguration::kInterstitialSettingsName);
    m_slot =
        DVASlot::createWithWebViewSettings(DVADevice::sharedInstance().standardizedOrientedScreenBounds(),
                                           webViewSettings ? webViewSettings->asDictionary() : nullptr);
    m_slot->setOwner(this);
    // Only an ad view that converts to DVAAdView gets the interstitial configuration; any other
    // kind is left as it was made.
    if (auto* adView = m_slot->adView())
        if (auto* ownAdView = DVAAdView::fromDMSGAdView(&adView->DMSGAdView()))
            ownAdView->configureAsInterstitialAdView();
    m_slot->setAdUnitID(std::move(adUnitID));

    // A copy is used, so setting the origin leaves the caller's request unchanged.
    auto copy = request.copy();
    copy->setOrigin("cache");
    const std::string* experiments = copy->threadSafeParameters().getString("eid");
    // Splits "eid" on commas and skips empty pieces, so "a,,b" records a and b. A trailing comma
    // yields one empty piece, which is skipped before the loop breaks at npos.
    for (std::size_t start = 0; experiments && start <= experiments->size();) {
        std::size_t comma = experiments->find(',', start);
        std::string experiment = experiments->substr(start, comma - start);
        if (!experiment.empty())
            m_timeRecorder->addExperimentID(experiment);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    m_slot->loadRequest(*copy);
}

DVAInterstitialCacheEntry::~DVAInterstitialCacheEntry()
{
    // A null recorder means slotDidMoveToPlacement already sent the timings, so there is nothing
    // left to report.
    if (!m_timeRecorder)
        return;
    endTiming(kDiscardTiming, kPopTiming);
    sendTimings();
}

void DVAInterstitialCacheEntry::slotDidMoveToPlacement()
{
    MAIN_THREAD_ONLY();
    if (!m_timeRecorder)
        return;
    endTiming(kPopTiming, kDiscardTiming);
    sendTimings();
}

void DVAInterstitialCacheEntry::endTiming(const char* ended, const char* cancelled)
{
    m_timeRecorder->endTimingVariableWithName(ended);
    m_timeRecorder->cancelTimingVariableWithName(cancelled);
}

void DVAInterstitialCacheEntry::sendTimings()
{
    DVACSIReporter(DVACSIConfiguration::defaultConfiguration())
        .reportTimeRecorderCompletionBlock(*m_timeRecorder, nullptr);
    m_timeRecorder.reset();
}

void DVAInterstitialCacheEntry::slotFinishedLoadingAdContent(DVASlot& slot)
{
    if (&slot != m_slot.get())
        return;
    m_loaded = true;
    if (m_timeRecorder)
        endTiming(kLoadTiming, kFailTiming);
}

void DVAInterstitialCacheEntry::slotDidFailToLoadAdContentWithError(DVASlot& slot,
                                                                    const platform::Error& error)
{
    if (&slot != m_slot.get())
        return;
    m_error = error;
    // A slot that had loaded fails only when its ad ends; its load was timed already.
    if (m_loaded) {
        // The handler is moved out before it runs, so it runs at most once, even if calling it
        // leads back here.
        if (auto adDidEnd = std::exchange(m_adDidEnd, nullptr))
            adDidEnd(*this);
        return;
    }
    if (m_timeRecorder)
        endTiming(kFailTiming, kLoadTiming);
}

platform::ErrorOr<DVASlotAdResponseHandling>
DVAInterstitialCacheEntry::slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    // An ad whose orientations the app cannot show returns the code-13 error from
    // canShowAdOfResponse; any other ad is processed.
    TRY(DVAInterstitial::canShowAdOfResponse(ad));
    return DVASlotAdResponseHandling::Process;
}

void DVAInterstitialCacheEntry::slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    // Makes the entry the ad's mediation delegate; its mediationConnectorKindForNetwork answers
    // Interstitial.
    ad->setMediationDelegate(this);
}

} // namespace ads
