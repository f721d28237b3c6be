#pragma once

// The SDK's adapter-less mediation: a waterfall entry served by an ad of the SDK's own, which the
// SDK-core page picks ("ZEVA_getAdapterLessMediationAd") from the entry's data. The adapter asks the
// page for that ad with the connector's request, then has a banner view or an interstitial of its own
// render exactly that ad, and relays their events to the connector. Only ads the page hands over whole
// are served; an ad URL, an empty answer, a refused request or a missing page each fail the entry with a
// code of the adapter's own domain. The ad it renders is marked as mediated, so a mediation response in
// its place is refused rather than nested.
//
// Owned by its connector, which it holds weakly; owns its interstitial, and its banner until the
// connector takes the banner. It serves one request. Main thread only.

#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/mediation/DVAMAdNetworkAdapter.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAMAdNetworkConnector;
class DVASDKCoreControllerDelegate;

class DVAMAdURLAdapter final : public platform::Weakable,
                               public DVAMAdNetworkAdapter,
                               public DVABannerViewDelegate,
                               public DVAInterstitialDelegate {
public:
    static constexpr const char* kClassName = "DVAMAdURLAdapter";
    static constexpr const char* kErrorDomain = "com.doruva.ads.DVAMAdURLAdapter";
    enum ErrorCode : int64_t {
        AlreadyInitialized = 0,
        CannotLoadAdURL = 1,
        EmptyAd = 3,
        InvalidRequest = 4,
        ScriptFileFailed = 5,
    };

    static DVAMAdapterClass adapterClass();

    explicit DVAMAdURLAdapter(std::weak_ptr<DVAMAdNetworkConnector> connector);
    ~DVAMAdURLAdapter() override;

    // DVAMAdNetworkAdapter.
    void getBannerWithSize(const DVAAdSize& adSize) override;
    void getInterstitial() override;
    // The banner and the interstitial stop telling the adapter, and late answers of the page are dropped.
    void stopBeingDelegate() override;
    void presentInterstitialFromRootViewController(platform::ViewController& rootViewController) override;
    bool respondsToChangeAdSizeTo() const override { return true; }
    void changeAdSizeTo(const DVAAdSize& adSize) override;

    // What the SDK-core page is asked (the seven entries of an adapter-less mediation request), and the
    // ad type it is asked for: 1 a banner, 2 an interstitial, 0 before either.
    platform::Dictionary requestParameters() const;
    int64_t requestedAdType() const;

    // The SDK-core page's answers.
    void setRequestID(std::string requestID) { m_requestID = std::move(requestID); }
    void loadAdURLWithParameters(const platform::Dictionary& parameters);
    void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers);
    void invalidJavaScriptRequest();
    void failedJavaScriptFile();

    // DVABannerViewDelegate.
    void adViewDidReceiveAd(DVABannerView&) override;
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error&) override;
    void adViewWillPresentScreen(DVABannerView&) override;
    void adViewWillDismissScreen(DVABannerView&) override;
    void adViewDidDismissScreen(DVABannerView&) override;
    void adViewWillLeaveApplication(DVABannerView&) override;
    // DVAInterstitialDelegate.
    void interstitialDidReceiveAd(DVAInterstitial&) override;
    void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error&) override;
    void interstitialWillPresentScreen(DVAInterstitial&) override;
    void interstitialWillDismissScreen(DVAInterstitial&) override;
    void interstitialDidDismissScreen(DVAInterstitial&) override;
    void interstitialWillLeaveApplication(DVAInterstitial&) override;
    void interstitialDidReceiveAdClick(DVAInterstitial&) override;

    DVABannerView* banner() const { return m_banner.get(); }
    DVAInterstitial* interstitial() const { return m_interstitial.get(); }

private:
    class SDKCoreClient;

    bool hasAd() const { return m_banner || m_interstitial; }
    void startSDKCoreRequest();
    void reportAdLoadFailureWithCodeErrorMessage(ErrorCode code, const std::string& message);
    template<typename Call> void withConnector(Call call);

    // Owned here until the connector takes it; watched through m_banner either way.
    std::unique_ptr<DVABannerView> m_ownedBanner;
    platform::WeakPtr<DVABannerView> m_banner;
    std::unique_ptr<DVAInterstitial> m_interstitial;
    std::weak_ptr<DVAMAdNetworkConnector> m_connector;
    std::optional<std::string> m_requestID;
    bool m_shouldRespondToSDKCore{true};
    // The page's requester; the page holds it weakly, so it goes with the adapter.
    std::shared_ptr<SDKCoreClient> m_sdkCoreClient;
};

} // namespace ads
