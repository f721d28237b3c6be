#pragma once

// The engine behind every ad placement. Its owner (banner view, interstitial, ad loader, ...) loads
// requests through it; for each load the slot asks the SDK core to build the ad URL, fetches the ad
// and tells its load delegate how the load ended. It keeps a small numbered state: a load in flight
// (states 2 to 5) is replaced only with its owner's consent, and a slot that was invalidated
// (state 8) never loads again.
//
// Shared-owned so that the SDK core and the fetcher can hold it weakly while they work; its owner
// keeps the one strong reference. Main thread only (a load asked for elsewhere moves to the main
// queue).

#include "ads/core/DVASDKCoreControllerDelegate.h"
#include "ads/foundation/DVARequester.h"
#include "ads/foundation/DVASlotMediationState.h"
#include "ads/foundation/DVASlotStatistics.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVACorrelator.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/loading/DVASlotDelegate.h"
#include "ads/loading/DVASlotMediationManager.h"
#include "ads/loading/DVASlotViewability.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

enum class DVASlotState : int64_t {
    Idle = 0,
    SDKCoreFailed = 1,
    AdURLRequested = 2,
    AdURLReceived = 3,
    FetchingAd = 4,
    RenderingAd = 5,
    ValidAd = 6,
    Failed = 7,
    Invalidated = 8,
};

class DVASlot final : public DVASDKCoreControllerDelegate,
                      public DVASlotAdFetcherDelegate,
                      public DVASlotMediationState,
                      public DVASlotViewabilityHost,
                      public std::enable_shared_from_this<DVASlot> {
    struct PrivateTag {};

public:
    static constexpr double kDefaultReloadInterval = 60.0;

    static std::shared_ptr<DVASlot> create();
    explicit DVASlot(PrivateTag);
    ~DVASlot() override;

    DVASlotState state() const { return m_state; }
    // States 2 to 5.
    bool isMakingRequest() const;

    DVASlotDelegate* slotDelegate() const { return m_slotDelegate.get(); }
    void setSlotDelegate(platform::WeakPtr<DVASlotDelegate> delegate) { m_slotDelegate = delegate; }
    DVASlotAdLoadDelegate* adLoadDelegate() const { return m_adLoadDelegate.get(); }
    void setAdLoadDelegate(platform::WeakPtr<DVASlotAdLoadDelegate> delegate) { m_adLoadDelegate = delegate; }

    DVASlotAdKeyDelegate* adKeyDelegate() const { return m_adKeyDelegate.get(); }
    void setAdKeyDelegate(platform::WeakPtr<DVASlotAdKeyDelegate> delegate) { m_adKeyDelegate = delegate; }

    const std::string& adUnitID() const { return m_adUnitID; }
    // Also names the slot's statistics.
    void setAdUnitID(std::string adUnitID);
    const std::shared_ptr<DVACorrelator>& correlator() const { return m_correlator; }
    void setCorrelator(std::shared_ptr<DVACorrelator> correlator) { m_correlator = std::move(correlator); }
    bool manualImpressionsEnabled() const { return m_manualImpressionsEnabled; }
    void setManualImpressionsEnabled(bool enabled) { m_manualImpressionsEnabled = enabled; }
    // Interstitial for a new slot; owners of banners set theirs.
    const DVAAdType& adType() const { return m_adType; }
    // A change of type reloads the slot when asked to and it has ever loaded.
    void setAdTypeAndReloadRequest(const DVAAdType& adType, bool reload);
    const DVARequest* nextRequest() const { return m_nextRequest.get(); }
    const DVARequest* loadingRequest() const { return m_loadingRequest.get(); }
    const std::optional<std::string>& requestID() const { return m_requestID; }
    double reloadInterval() const { return m_reloadInterval; }
    bool hasAutoRefreshed() const { return m_hasAutoRefreshed; }
    bool slotHasAttemptedAnAdRequestAtLeastOnce() const { return m_slotHasAttemptedAnAdRequestAtLeastOnce; }
    const platform::Dictionary& applicationStatistics() const { return m_applicationStatistics; }

    void loadRequest(const DVARequest& request);
    void loadNextRequestWithAutoRefresh(bool autoRefresh);
    // The load gate. A refusal by the owner or by a backgrounded app is reported to the load
    // delegate; the others are silent.
    bool shouldMakeRequest(const DVARequest& request);

    // Ends the load in flight without a report (state 0).
    void cancelLoad();
    void cancelPendingActions();
    // Ends this slot's loading for good: the owner is forgotten and the state becomes 8.
    void cancelPendingAndFutureActions();
    void invalidate();

    // "<DVASlot: address>\nad unit ID:<ad unit>".
    std::string description() const;

    // The request's parameters and the slot's own: ad unit, format and sizes, frames, quality
    // signals, content fingerprint, location, view hierarchy and the SDK's switches.
    platform::Dictionary requestParametersForRequest(const DVARequest& request);

    // DVASDKCoreControllerDelegate: the parameters of the loading request.
    platform::Dictionary requestParameters() override;
    int64_t requestedAdType() const override;
    void setRequestID(std::string requestID) override;
    void loadAdURLWithParameters(const platform::Dictionary& parameters) override;
    void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers) override;
    void invalidJavaScriptRequest() override;
    void failedJavaScriptFile() override;

    // DVASlotMediationState.
    bool isBeingMediated() const override;
    bool isMediating() const override;

    // DVASlotAdFetcherDelegate.
    void adFetcherDidFetchAd(const std::shared_ptr<DVAAd>& ad) override;
    void adFetcherDidFailToFetchAdWithErrorResponseCode(const std::shared_ptr<DVAAd>& ad,
                                                        const platform::Error& error,
                                                        int64_t responseCode) override;

    // Viewability reporting and MRAID creative hooks (DVASlotViewability.cpp).
    DVASlotViewability& viewability() const { return *m_viewability; }
    // After the impression, when the ad or its page asks for measurement.
    void startViewabilityReportingIfEnabled() { m_viewability->startViewabilityReportingIfEnabled(); }
    // When a new ad becomes current and when a new response starts processing.
    void finishViewabilityReporting() { m_viewability->finishViewabilityReporting(); }
    void MRAIDAdDidLoad() { m_viewability->MRAIDAdDidLoad(); }
    void MRAIDAdDidUnload() { m_viewability->MRAIDAdDidUnload(); }
    void handleErrorAction(const std::string& message, const std::string& action)
    {
        m_viewability->handleErrorAction(message, action);
    }
    // DVASlotViewabilityHost.
    DVASlotAdView* viewabilityAdView() override;
    std::shared_ptr<const DVAAd> viewabilityCurrentAd() const override;
    std::shared_ptr<const DVAAd> viewabilityLoadingAd() const override;
    bool viewabilityAdHasMadeImpression() const override;
    bool isInterstitial() const override { return m_adType.isInterstitial(); }
    bool hasIntermission() const override;
    int64_t adViewForcedOrientation() override;
    std::optional<platform::Rect> ownerFrameInInterface() const override;
    void viewabilityDidLoadMRAIDAd() override;
    // End of the Viewability and MRAID block.

private:
    void setState(DVASlotState state);
    void addFormatAndSizes(platform::Dictionary& parameters);
    void willRequestAdURL();
    void logTestAdInstructionsOnce();
    void countRequestScenario(const platform::Dictionary& parameters);
    void fetchAdURL(const platform::URL& url);
    void didFailToReceiveAdWithErrorShouldCancelPendingActions(std::optional<platform::Error> error,
                                                               bool cancelPendingActions);
    void didFailToRetrieveSDKCoreWithError(const platform::Error& error);
    void adFailedToReceiveContentWithError(const platform::Error& error);

    // Counts this slot's load in flight once, however often it begins or ends.
    DVARequester m_requester;
    DVASlotState m_state{DVASlotState::Idle};
    platform::WeakPtr<DVASlotDelegate> m_slotDelegate;
    platform::WeakPtr<DVASlotAdLoadDelegate> m_adLoadDelegate;
    platform::WeakPtr<DVASlotAdKeyDelegate> m_adKeyDelegate;
    std::string m_adUnitID;
    std::shared_ptr<DVACorrelator> m_correlator;
    DVASlotStatistics m_slotStats;
    std::set<std::shared_ptr<DVAStatisticDictionary>> m_pendingAdStatistics;
    bool m_manualImpressionsEnabled{false};
    DVAAdType m_adType{DVAAdType::interstitialAdType()};
    std::unique_ptr<DVARequest> m_nextRequest;
    std::unique_ptr<DVARequest> m_loadingRequest;
    std::optional<std::string> m_requestID;
    double m_reloadInterval{kDefaultReloadInterval};
    bool m_hasAutoRefreshed{false};
    bool m_slotHasAttemptedAnAdRequestAtLeastOnce{false};
    platform::Dictionary m_applicationStatistics;
    std::unique_ptr<DVASlotAdFetch> m_adFetch;
    std::unique_ptr<DVASlotMediationManager> m_mediationManager;
    // Viewability (DVASlotViewability.cpp): last, so it goes first and still finds the slot whole.
    DVASlotViewabilityOwner m_viewability{*this};
};

} // namespace ads
