// The parameters a slot gives the SDK core to build its ad URL: the request's own and what only the
// slot knows (ad unit, format and sizes, frames, quality signals, fingerprint, location, view
// hierarchy and the SDK's switches).

#include "ads/loading/DVASlot.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALocationService.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAdRequestCapabilities.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>

namespace ads {

platform::Dictionary DVASlot::requestParameters()
{
    MAIN_THREAD_ONLY();
    // With no load in flight the parameters come from an empty request, so only the slot's own
    // values are sent.
    return requestParametersForRequest(m_loadingRequest ? *m_loadingRequest : DVARequest());
}

platform::Dictionary DVASlot::requestParametersForRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    auto& application = DVAApplication::sharedInstance();
    platform::Dictionary parameters = request.parameters();
    // A correlation ID of 0 is left out.
    if (m_correlator) {
        if (uint32_t identifier = m_correlator->correlationID())
            parameters.set("correlation_id", identifier);
    }

    // Each signal goes in only when it is non-empty, and quality_signals itself goes in only when
    // at least one signal did.
    platform::Dictionary signals;
    if (!m_applicationStatistics.isEmpty())
        signals.set("app", m_applicationStatistics);
    if (auto statistics = m_slotStats.statistics(); !statistics.isEmpty())
        signals.set("slots", statistics);
    if (request.privateMediationExtras() && !request.privateMediationExtras()->isEmpty())
        signals.set("request", *request.privateMediationExtras());
    // The pending ad statistics are kept on the slot exactly as they were sent with these
    // parameters.
    m_pendingAdStatistics = application.pendingAdStatistics();
    platform::Array ads;
    for (const auto& statistics : m_pendingAdStatistics)
        ads.emplace_back(statistics->dictionary());
    if (!ads.empty())
        signals.set("ads", ads);
    if (!signals.isEmpty())
        parameters.set("quality_signals", signals);

    if (!m_adUnitID.empty())
        parameters.set("slotname", m_adUnitID);
    m_sizes.addFormatAndSizes(parameters);
    // A full-width size sends smart_w "full". Of those, only a smart banner size also sends
    // smart_h "auto".
    if (DVAIsFullWidthAdSize(m_adType.adSize())) {
        parameters.set("smart_w", "full");
        if (DVAIsSmartBannerAdSize(m_adType.adSize()))
            parameters.set("smart_h", "auto");
    }
    DVASetObjectForKeyIfNotNil(parameters, "request_id", m_requestID);
    if (auto* adView = m_adView.get())
        DVASetObjectForKeyIfNotNil(parameters, "ad_pos", adView->positionInMainScreen());
    if (manualImpressionsEnabled())
        parameters.set("d_imp_hdr", "1");
    // use_https defaults to true, so force_https is sent unless that setting turns it off.
    if (DVASettingsBool("use_https", true))
        parameters.set("force_https", "1");

    // A fresh fingerprint is remembered for requests made while none can be computed.
    auto fingerprint = application.fingerprintWithServedPenaltyDeduction();
    if (fingerprint)
        DVASetSettingsObject("content_url_fingerprint", *fingerprint);
    else if (auto stored = DVAUserDefaults().stringForKey(DVASettingsKey("content_url_fingerprint")))
        fingerprint = stored;
    // Either way the fingerprint goes wrapped with "v" 1. With neither a fresh nor a stored one,
    // content_info is left out.
    if (fingerprint)
        parameters.set("content_info", platform::Dictionary{{"fingerprint", *fingerprint}, {"v", 1}});

    // view_hierarchy is sent only when there is an owner and that owner gives information.
    if (m_owner)
        DVASetObjectForKeyIfNotNil(parameters, "view_hierarchy",
                                   m_owner->viewHierarchyInformationForSlot(*this));
    DVASetObjectForKeyIfNotNil(parameters, "eid",
                               DVAUserDefaults().stringForKey(DVASettingsKey("experiment_id_string")));
    if (DVASettingsBool("prefetch_enabled", false))
        parameters.set("_forcePrefetch", "1");
    // cre is sent only to say that crash reporting is off; nothing is sent when it is on.
    if (!DVACrashReporter::reportingEnabled())
        parameters.set("cre", "0");
    auto& injected = DVAInjectedSettings::sharedInstance();
    // When the injected use_pseudonym is true, the coarse location replaces the precise one. uule
    // is left out if that yields nothing.
    if (auto location = DVALocationService::sharedInstance().location()) {
        auto usePseudonym = injected.objectForKeyedSubscript("use_pseudonym");
        if (usePseudonym && usePseudonym->boolValue())
            location = location->coarseLocation();
        if (location)
            DVASetObjectForKeyIfNotNil(parameters, "uule", location->dictionaryRepresentation());
    }
    // The capability parameters come after the slot's own, and the injected request_params follow
    // under a key of their own.
    DVAAddAdRequestCapabilityParameters(parameters);
    DVASetObjectForKeyIfNotNil(parameters, "injected_params",
                               injected.objectForKeyedSubscript("request_params"));
    return parameters;
}

} // namespace ads
