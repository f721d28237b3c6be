#pragma once

// The publisher's loader of ads it renders in views of its own (native content, app-install,
// custom-template and unified ads, ad-manager banners). The publisher names the ad types it accepts
// and passes option objects; the loader turns them into request parameters, loads one request at a
// time through a slot without an ad view, splits the response into one entry per ad, runs each entry
// through the native support page (DVAAdPreprocessor), builds the ads from the registered native ad
// classes, waits for their assets and hands the ads to its delegate in the order of the response,
// then says that loading finished.
//
// Owned by the publisher; the delegate is held weakly. Main thread only: every delegate call comes on
// a later turn of the main loop, never from inside loadRequest.

#include "ads/loading/DVAAdLoadResults.h"
#include "ads/loading/DVAAdLoaderConfiguration.h"
#include "ads/loading/DVAAdLoaderOptions.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVAAdPreprocessor.h"
#include "ads/loading/DVALoadable.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

class DVAAdLoader;

class DVAAdLoaderDelegate {
public:
    virtual void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error&) = 0;
    virtual void adLoaderDidFinishLoading(DVAAdLoader&) {}
    // Whether the delegate adopts the named protocol (the ad classes' delegate protocols, such as
    // "DVANativeContentAdLoaderDelegate").
    virtual bool conformsToProtocol(std::string_view) const { return false; }
    // Its class's name, as a conformance error names it.
    virtual std::string className() const = 0;

protected:
    ~DVAAdLoaderDelegate() = default;
};

class DVAAdLoader final : public platform::Weakable, public DVAAdMediationDelegate, public DVASlotOwner {
    struct PrivateTag {};

public:
    // Ad types are identifiers: "1" content, "2" app install, "3" custom template, "6" unified, "-1"
    // the ad-manager banner. Unknown or missing types make every load fail.
    static std::unique_ptr<DVAAdLoader> initWithAdUnitIDRootViewControllerAdTypesOptions(
        std::string adUnitID, platform::ViewController* rootViewController,
        const std::vector<std::string>& adTypes,
        const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options);
    DVAAdLoader(PrivateTag, std::string adUnitID, platform::ViewController* rootViewController,
                const std::vector<std::string>& adTypes,
                const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options);
    ~DVAAdLoader();

    const std::string& adUnitID() const { return m_adUnitID; }
    platform::ViewController* rootViewController() const override { return m_rootViewController.get(); }
    DVAAdLoaderDelegate* delegate() const { return m_delegate.get(); }
    // A delegate that does not adopt the protocol of every accepted class is refused with a public log
    // line, and the previous one stays.
    void setDelegate(platform::WeakPtr<DVAAdLoaderDelegate> delegate);
    bool isLoading() const { return m_loading; }
    // Null when the ad types were not usable.
    const DVAAdLoaderConfiguration* adLoaderConfiguration() const { return m_adLoaderConfiguration.get(); }
    const std::shared_ptr<DVASlot>& slot() const { return m_slot; }

    // Null loads a plain request. Ignored with a public log line while a load is running.
    void loadRequest(const DVARequest* request);

    // DVASlotOwner: the first valid ad size (else the banner's) at the origin.
    std::optional<platform::Rect> frame() const override { return bounds(); }
    std::optional<platform::Rect> bounds() const override;
    // Every "sz_array" size of the ad classes' request parameters.
    std::vector<DVAAdSize> validAdSizes() const override;

    void slotFinishedLoadingAdContent(DVASlot&) override {}
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override;

    // The loader takes every response itself.
    platform::ErrorOr<DVASlotAdResponseHandling>
    slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>& ad) override;
    // The loader becomes the ad's mediation delegate: mediated native ads reach it through there.
    void slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad) override;

    // DVAAdMediationDelegate. A network that names no kind of ad gets a native connector; one that
    // does, the kind the first accepted ad class that serves it names.
    std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const override;
    const DVAAdLoaderConfiguration*
    adLoaderConfigurationForAdNetworkConfiguration(const DVAAd&, const DVAMediationNetworkConfig&) override
    {
        return adLoaderConfiguration();
    }
    bool processesMediatedAds() const override { return true; }
    // The network's ad, once its class's delegate check passes and its assets load, is the load's
    // final result; the completion hears first.
    void adProcessMediatedAdWithCompletionHandler(
        const std::shared_ptr<DVAAd>&, std::shared_ptr<DVAMediatedAd> mediatedAd,
        std::function<void(std::optional<platform::Error>)> completion) override;

private:
    bool requestsUnifiedNativeAd() const;
    // Nothing when the delegate adopts the protocol ads of that class need.
    std::optional<platform::Error> delegateCheck(const DVALoadableClass& adClass) const;
    void failLater(platform::Error error);
    void preprocessAdJSONAtIndex(std::string adJSON, int64_t index);
    void adPreprocessorDidFinish(DVAAdPreprocessor* preprocessor, int64_t index,
                                 const std::optional<platform::Value>& adConfiguration,
                                 std::shared_ptr<DVASlot> slot);
    void loadAssetsForNativeAdIndex(std::shared_ptr<DVALoadable> nativeAd, int64_t index);
    void handleLoadResultIsFinalResult(DVAAdLoadResults::Result result, bool isFinalResult);
    void adDidFinishLoadingAssetsIsFinalResult(const std::shared_ptr<DVALoadable>& nativeAd,
                                               bool isFinalResult);
    void handleFailedRequestWithRequestErrorIsFinalResult(const std::optional<platform::Error>& error,
                                                          bool isFinalResult);
    void finishLoading();

    const std::string m_adUnitID;
    const platform::WeakPtr<platform::ViewController> m_rootViewController;
    platform::WeakPtr<DVAAdLoaderDelegate> m_delegate;
    bool m_loading{false};
    const std::unique_ptr<DVAAdLoaderConfiguration> m_adLoaderConfiguration;
    std::shared_ptr<DVASlot> m_slot;
    std::unique_ptr<DVAAdLoadResults> m_loadResults;
    // The ad the slot fetched asks for the test-ad label on every ad it holds.
    bool m_renderTestAdLabel{false};
    std::vector<std::unique_ptr<DVAAdPreprocessor>> m_adPreprocessors;
    std::vector<std::shared_ptr<DVALoadable>> m_nativeAds;
};

} // namespace ads
