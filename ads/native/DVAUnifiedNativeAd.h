#pragma once

// The unified native ad (format template id "6"): one public ad for whatever native ad the server
// sent (an app-install or content ad, or another native ad). It wraps that internal ad, copies its
// assets once (the internal ad's assets have loaded by the time the ad loader wraps it), forwards
// registration, clicks, impressions, the root view controller and the 1.5-click to it, and stands
// between the internal ad's delegate calls and the publisher's delegate, so that the publisher always
// sees the unified ad as the sender.
//
// Shared-owned by the publisher; it holds the internal ad, which points back at it weakly. Main
// thread only.

#include "ads/loading/DVALoadable.h"
#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdImage.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "ads/native/DVANativeFormatAd.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAOverlayView;
class DVAUnifiedNativeAd;

// Every method is optional; each is called on the main thread with the unified ad.
class DVAUnifiedNativeAdDelegate {
public:
    virtual void nativeAdDidRecordImpression(DVAUnifiedNativeAd&) {}
    virtual void nativeAdDidRecordClick(DVAUnifiedNativeAd&) {}
    virtual void nativeAdWillPresentScreen(DVAUnifiedNativeAd&) {}
    virtual void nativeAdWillDismissScreen(DVAUnifiedNativeAd&) {}
    virtual void nativeAdDidDismissScreen(DVAUnifiedNativeAd&) {}
    virtual void nativeAdWillLeaveApplication(DVAUnifiedNativeAd&) {}

protected:
    ~DVAUnifiedNativeAdDelegate() = default;
};

class DVAUnifiedNativeAdUnconfirmedClickDelegate {
public:
    virtual void nativeAdDidReceiveUnconfirmedClickOnAssetID(DVAUnifiedNativeAd&,
                                                             const std::string& /*assetID*/)
    {
    }
    virtual void nativeAdDidCancelUnconfirmedClick(DVAUnifiedNativeAd&) {}

protected:
    ~DVAUnifiedNativeAdUnconfirmedClickDelegate() = default;
};

class DVAUnifiedNativeAdLoaderDelegate {
public:
    virtual void adLoaderDidReceiveUnifiedNativeAd(DVAAdLoader&, std::shared_ptr<DVAUnifiedNativeAd>) = 0;

protected:
    ~DVAUnifiedNativeAdLoaderDelegate() = default;
};

class DVAUnifiedNativeAd final : public platform::Weakable,
                                 public DVALoadable,
                                 public DVANativeAdDelegate,
                                 public DVANativeAdUnconfirmedClickDelegate,
                                 public std::enable_shared_from_this<DVAUnifiedNativeAd> {
    struct PrivateTag {};

public:
    static constexpr const char* kTemplateID = "6";
    static constexpr DVANativeFormatAssetIDs kAssetIDs{"3013", "3011", "3012", "3099"};

    // Null for a null internal ad.
    static std::shared_ptr<DVAUnifiedNativeAd> initWithNativeAd(std::shared_ptr<DVANativeAd> nativeAd);
    DVAUnifiedNativeAd(PrivateTag, std::shared_ptr<DVANativeAd> nativeAd);

    // The class the ad loader knows the format by; it makes no ad from JSON (the loader wraps the
    // content and app-install ads it built).
    static std::shared_ptr<DVALoadableClass> loadableClass();

    const std::shared_ptr<DVANativeAd>& internalNativeAd() const { return m_internalNativeAd; }
    const std::optional<std::string>& headline() const { return m_headline; }
    const std::optional<std::string>& callToAction() const { return m_callToAction; }
    // The internal ad's icon, or its logo when it has no icon.
    const std::shared_ptr<DVANativeAdImage>& icon() const { return m_icon; }
    const std::optional<std::string>& body() const { return m_body; }
    const std::vector<std::shared_ptr<DVANativeAdImage>>& images() const { return m_images; }
    const std::optional<double>& starRating() const { return m_starRating; }
    const std::optional<std::string>& store() const { return m_store; }
    const std::optional<std::string>& price() const { return m_price; }
    const std::optional<std::string>& advertiser() const { return m_advertiser; }
    DVAVideoController* videoController() const { return m_internalNativeAd->videoController(); }
    const std::shared_ptr<DVANativeAdImage>& adChoicesIcon() const { return m_adChoicesIcon; }
    const std::string& adNetworkClassName() const { return m_adNetworkClassName; }
    const platform::Dictionary& extraAssets() const { return m_internalNativeAd->extraAssets(); }

    DVAUnifiedNativeAdDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAUnifiedNativeAdDelegate> delegate) { m_delegate = delegate; }
    DVAUnifiedNativeAdUnconfirmedClickDelegate* unconfirmedClickDelegate() const;
    // Also tells the internal ad whether the publisher takes part in the custom 1.5-click.
    void setUnconfirmedClickDelegate(platform::WeakPtr<DVAUnifiedNativeAdUnconfirmedClickDelegate> delegate);
    platform::ViewController* rootViewController() const { return m_rootViewController.get(); }

    // Forwarded to the internal ad.
    void registerAdViewClickableAssetViewsNonclickableAssetViews(
        platform::View* adView, const std::optional<DVANativeAdViewPolicy::AssetViews>& clickable,
        const std::optional<DVANativeAdViewPolicy::AssetViews>& nonclickable);
    void unregisterAdView();
    void performClickWithData(const std::optional<platform::Dictionary>& clickData);
    void reportTouchEventWithData(const std::optional<platform::Dictionary>& touchData);
    bool recordImpressionWithData(const std::optional<platform::Dictionary>& impressionData);
    void cancelUnconfirmedClick();
    // Null unregisters the view registered before.
    void registerClickConfirmingView(platform::View* view);
    DVAOverlayView* overlayView() const;
    // The internal ad's AdChoices badge, or the network's own AdChoices view; null without either.
    platform::ViewSlot* adChoicesContentView() const;

    // DVALoadable: the internal ad loads, is bound and checked on its own; the unified ad only reaches
    // the loader's delegate.
    std::shared_ptr<DVALoadableClass> adClass() const override { return loadableClass(); }
    bool hasValidConfigurationForRequestParameters(const platform::Dictionary*) override { return true; }
    void setSlot(std::shared_ptr<DVASlot>) override {}
    void setAdUnitID(std::string) override {}
    void setRootViewController(platform::ViewController* rootViewController) override;
    void loadAssetsWithCompletionHandler(std::function<void(std::optional<platform::Error>)>) override {}
    void adLoaderDidReceiveAd(DVAAdLoader& adLoader) override;

    // DVANativeAdDelegate: the internal ad's events, passed on with the unified ad as sender.
    void nativeAdDidRecordImpression(DVANativeAd&) override;
    void nativeAdDidRecordClick(DVANativeAd&) override;
    void nativeAdWillPresentScreen(DVANativeAd&) override;
    void nativeAdWillDismissScreen(DVANativeAd&) override;
    void nativeAdDidDismissScreen(DVANativeAd&) override;
    void nativeAdWillLeaveApplication(DVANativeAd&) override;
    // DVANativeAdUnconfirmedClickDelegate.
    void nativeAdDidReceiveUnconfirmedClickOnAssetID(DVANativeAd&, const std::string& assetID) override;
    void nativeAdDidCancelUnconfirmedClick(DVANativeAd&) override;

private:
    void forward(void (DVAUnifiedNativeAdDelegate::*event)(DVAUnifiedNativeAd&));

    const std::shared_ptr<DVANativeAd> m_internalNativeAd;
    std::optional<std::string> m_headline;
    std::optional<std::string> m_callToAction;
    std::shared_ptr<DVANativeAdImage> m_icon;
    std::optional<std::string> m_body;
    std::vector<std::shared_ptr<DVANativeAdImage>> m_images;
    std::optional<double> m_starRating;
    std::optional<std::string> m_store;
    std::optional<std::string> m_price;
    std::optional<std::string> m_advertiser;
    std::string m_adNetworkClassName;
    std::shared_ptr<DVANativeAdImage> m_adChoicesIcon;
    platform::WeakPtr<DVAUnifiedNativeAdUnconfirmedClickDelegate> m_unconfirmedClickDelegate;
    platform::WeakPtr<DVAUnifiedNativeAdDelegate> m_delegate;
    platform::WeakPtr<platform::ViewController> m_rootViewController;
};

} // namespace ads
