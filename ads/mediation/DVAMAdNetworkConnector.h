#pragma once

// The link between one mediation adapter and the rest of the SDK, for one ad network of a mediation
// response. The connector makes its adapter from the network's chosen class, asks it for an ad of the
// kind its subclass serves (banner, interstitial, native), answers its questions about the request,
// turns its answers into waterfall results for its delegate (the DVAMAdManager asking) and sends the
// network's click, impression, fill and downloaded-impression pings.
//
// Adapters call the operations under "From the adapter" from any thread. Each one moves to the main
// loop first, runs a turn later, and is dropped when it comes from an adapter that is not this
// connector's own, when the connector is gone, or once the waterfall stopped hearing it (its delegate
// is cleared on a time-out, a failure or a replacement). So an adapter that answers inside its own
// call, or late, never re-enters the waterfall or reaches a waterfall that moved on.
//
// Shared-owned (the waterfall, a mediated ad); owns its adapter. Main thread only apart from the
// adapter's calls.

#include "ads/loading/DVAAdType.h"
#include "ads/mediation/DVAMAdNetworkAdapter.h"
#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMConnectorDelegate.h"
#include "ads/mediation/DVAMRequestAnswers.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
} // namespace platform

namespace ads {

class DVAAd;
class DVAAdLoaderConfiguration;
class DVAAdLoaderOptions;
class DVARequest;
class DVASlot;

inline constexpr const char* kDVAMAdNetworkConnectorDidRecordManualImpressionNotification =
    "DVAMAdNetworkConnectorDidRecordManualImpressionNotification";

class DVAMAdNetworkConnector : public DVAMediationConnector,
                               public DVAMRequestAnswers,
                               public std::enable_shared_from_this<DVAMAdNetworkConnector> {
public:
    ~DVAMAdNetworkConnector() override;

    virtual std::string className() const { return "DVAMAdNetworkConnector"; }

    // The waterfall's side.
    const std::shared_ptr<const DVAMConfig>& mediationConfig() const { return m_mediationConfig; }
    const std::shared_ptr<const DVAMAdNetworkConfig>& networkConfig() const { return m_networkConfig; }
    DVAMConnectorDelegate* adManager() const { return m_adManager.get(); }
    // The slot of the waterfall it reports to; null when there is none.
    std::shared_ptr<DVASlot> slot() const override;
    void setAdManager(platform::WeakPtr<DVAMConnectorDelegate> adManager) { m_adManager = adManager; }
    // What an ad loader asks for: its ad types and options, copied (the loader may go first).
    const std::set<std::string>& adLoaderAdTypes() const { return m_adLoaderAdTypes; }
    const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& adLoaderOptions() const
    {
        return m_adLoaderOptions;
    }
    // The loader's request parameters of each ad class, by class name.
    const platform::Dictionary& adLoaderClassRequestParameters() const
    {
        return m_adLoaderClassRequestParameters;
    }
    void setAdLoaderConfiguration(const DVAAdLoaderConfiguration& configuration);
    // Makes the adapter of the network's class (none without a class).
    void setUpAdapter();
    DVAMAdNetworkAdapter* adapter() const { return m_adapter.get(); }
    // Asks the adapter for an ad of the type; a kind the connector does not serve fails through its
    // own failure road.
    virtual void getAdFromAdapterWithType(const std::optional<DVAAdType>& adType);
    void askAdapterToStopBeingDelegate();
    // "adapter: <class>, version: <version>"; "unknown" without an adapter.
    std::string adapterVersion() const;

    // The network's last answer was its own refresh of an ad it had delivered.
    bool didNetworkRefresh() const { return m_didNetworkRefresh; }
    bool isClicked() const { return m_clicked; }
    bool isLocationShared() const override { return m_isLocationShared; }

    // Pings, each through the click trackers with the mediation macros filled in.
    // At most once per delivered ad.
    void reportClick();
    void reportImpression();
    void reportDownloadedImpression();
    // Tells observers (kDVAMAdNetworkConnectorDidRecordManualImpressionNotification); sends nothing.
    void reportManualImpression();
    // With the fill statuses of the waterfall that ran on `waterfallSlot`, which it empties: the
    // connector may report to another slot by the time its fill goes out.
    void reportFill(DVASlot* waterfallSlot);

    // The request's answers (DVAMediationAdRequestInternal), read from the slot of the waterfall; an
    // imprecise location is not shared.
    std::optional<std::string> publisherId() const override;
    std::optional<platform::Dictionary> credentials() const override { return m_strippedCredentials; }
    std::optional<platform::Dictionary> inlineAd() const override;
    std::optional<platform::Dictionary> extras() const override;
    std::vector<std::vector<std::string>> adapterNames() const override;
    std::optional<std::string> currentAdapterName() const override;
    // The size of the slot's current ad, and its cropped-content threshold.
    platform::Size adSize() const;
    double croppedContentThreshold() const;

    // What the adapter reads while it works (main thread).
    platform::ViewController* viewControllerForPresentingModalView() const;
    float adVolume() const;
    bool adMuted() const;

    // From the adapter (any thread).
    void adapterDidFailAd(DVAMAdNetworkAdapter& adapter, const platform::Error& error);
    void adapterDidReceiveAdView(DVAMAdNetworkAdapter& adapter, std::unique_ptr<platform::View> view);
    void adapterDidReceiveInterstitial(DVAMAdNetworkAdapter& adapter);
    void adapterDidGetAdClick(DVAMAdNetworkAdapter& adapter);
    void adapterWillLeaveApplication(DVAMAdNetworkAdapter& adapter);
    void adapterWillPresentFullScreenModal(DVAMAdNetworkAdapter& adapter);
    void adapterWillDismissFullScreenModal(DVAMAdNetworkAdapter& adapter);
    void adapterDidDismissFullScreenModal(DVAMAdNetworkAdapter& adapter);
    void adapterWillPresentInterstitial(DVAMAdNetworkAdapter& adapter);
    void adapterWillDismissInterstitial(DVAMAdNetworkAdapter& adapter);
    void adapterDidDismissInterstitial(DVAMAdNetworkAdapter& adapter);
    void adapterDidReceiveAppEventWithInfo(DVAMAdNetworkAdapter& adapter, std::string name,
                                           std::optional<std::string> info);

protected:
    // Only connectors make connectors, and only shared.
    struct ConnectorTag {};
    template<typename Connector>
    static std::shared_ptr<Connector> makeConnector(std::shared_ptr<const DVAMConfig> mediationConfig,
                                                    std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
    {
        if (!mediationConfig || !networkConfig)
            return nullptr;
        return std::make_shared<Connector>(ConnectorTag{}, std::move(mediationConfig),
                                           std::move(networkConfig));
    }

    DVAMAdNetworkConnector(std::shared_ptr<const DVAMConfig> mediationConfig,
                           std::shared_ptr<const DVAMAdNetworkConfig> networkConfig);

    // The adapter's answers on the main loop, each after it passed the checks above. Kinds a connector
    // does not serve ignore them.
    virtual void didFailAd(const platform::Error& error);
    virtual void didReceiveAdView(std::unique_ptr<platform::View>) {}
    virtual void didReceiveInterstitial() {}
    virtual void didGetAdClick() { reportClick(); }
    // A banner's or an interstitial's network leaving the app for its ad counts as the ad's click.
    virtual void willLeaveApplication();
    virtual void willPresentFullScreenModal() {}
    virtual void willDismissFullScreenModal() {}
    virtual void didDismissFullScreenModal() {}
    virtual void willPresentInterstitial() {}
    virtual void willDismissInterstitial() {}
    virtual void didDismissInterstitial() {}
    virtual void didReceiveAppEventWithInfo(const std::string& /*name*/, const std::optional<std::string>&) {}

    // The slot's current ad and loading request; null when there is none.
    std::shared_ptr<DVAAd> currentAd() const;
    const DVARequest* loadingRequest() const;
    void setDidNetworkRefresh(bool refreshed) { m_didNetworkRefresh = refreshed; }
    void setClicked(bool clicked) { m_clicked = clicked; }
    // Fails the request through the connector's own failure road, a turn later, as an adapter would.
    void failOwnRequest(platform::Error error);

    // DVAMRequestAnswers.
    const DVARequest* answeredRequest() const override { return loadingRequest(); }
    std::shared_ptr<DVAAd> answeredAd() const override { return currentAd(); }
    std::shared_ptr<const DVAMAdapterClass> answeringAdapterClass() const override
    {
        return m_networkConfig->adapterClass();
    }
    bool sharesOnlyPreciseLocation() const override { return true; }

    // Runs `work` on the main loop when the adapter that called is still this connector's own.
    void afterHopFromAdapter(const DVAMAdNetworkAdapter& adapter,
                             std::function<void(DVAMAdNetworkConnector&)> work);

private:
    void pingMediationURLs(std::optional<platform::Array> templates,
                           const std::optional<std::string>& defaultURL, std::optional<std::string> durations,
                           std::optional<std::string> exitCodes, std::optional<std::string> fillStatus,
                           std::string eventType);

    const std::shared_ptr<const DVAMConfig> m_mediationConfig;
    const std::shared_ptr<const DVAMAdNetworkConfig> m_networkConfig;
    std::optional<platform::Dictionary> m_strippedCredentials;
    bool m_isLocationShared{false};
    bool m_didNetworkRefresh{false};
    bool m_clicked{false};
    platform::WeakPtr<DVAMConnectorDelegate> m_adManager;
    std::set<std::string> m_adLoaderAdTypes;
    std::vector<std::shared_ptr<const DVAAdLoaderOptions>> m_adLoaderOptions;
    platform::Dictionary m_adLoaderClassRequestParameters;
    std::unique_ptr<DVAMAdNetworkAdapter> m_adapter;
};

} // namespace ads
