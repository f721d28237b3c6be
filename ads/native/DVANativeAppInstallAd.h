#pragma once

// The app-install native ad (format template id "2"): headline, call to action and app icon (all
// required), body, store, price and star rating, its images, AdChoices badge, media and overlay. The
// ad loader builds it from the ad's JSON and hands it to a delegate that adopts
// DVANativeAppInstallAdLoaderDelegate.
//
// Shared-owned. Main thread only.

#include "ads/native/DVANativeFormatAd.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVANativeAppInstallAd;

class DVANativeAppInstallAdLoaderDelegate {
public:
    virtual void adLoaderDidReceiveNativeAppInstallAd(DVAAdLoader&,
                                                      std::shared_ptr<DVANativeAppInstallAd>) = 0;

protected:
    ~DVANativeAppInstallAdLoaderDelegate() = default;
};

class DVANativeAppInstallAd final : public DVANativeFormatAd {
public:
    static constexpr const char* kTemplateID = "2";
    static constexpr DVANativeFormatAssetIDs kAssetIDs{"2012", "2009", "2010", "2099"};

    // Null when the JSON lacks the headline, the call to action or a usable app icon.
    static std::shared_ptr<DVANativeAppInstallAd>
    initWithDictionaryOptions(const platform::Dictionary& adJSON, const DVAAdConfiguration& options);
    DVANativeAppInstallAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options);

    // Null when the network's ad lacks the headline, the call to action or the icon.
    static std::shared_ptr<DVANativeAppInstallAd>
    initWithMediatedNativeAdOptions(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                    const DVANativeAdMediatedAssets& assets,
                                    const DVAAdConfiguration& options);
    DVANativeAppInstallAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                          const DVANativeAdMediatedAssets& assets, const DVAAdConfiguration& options);
    // The class the ad loader knows the format by.
    static std::shared_ptr<DVALoadableClass> loadableClass();

    const std::shared_ptr<DVANativeAdImage>& icon() const { return iconOrLogo(); }
    const std::optional<std::string>& store() const { return m_store; }
    const std::optional<std::string>& price() const { return m_price; }
    // 0 when the JSON gives none.
    double starRating() const { return m_starRating; }

    // DVANativeAd.
    std::string adFormatTemplateID() const override { return kTemplateID; }
    std::shared_ptr<DVALoadableClass> adClass() const override { return loadableClass(); }
    void adLoaderDidReceiveAd(DVAAdLoader& adLoader) override;

protected:
    DVANativeFormatAssetIDs assetIDs() const override { return kAssetIDs; }
    std::set<std::string> formatRequiredAssets() const override
    {
        return {"headline", "callToAction", "icon"};
    }

private:
    std::optional<std::string> m_store;
    std::optional<std::string> m_price;
    double m_starRating{0};
};

} // namespace ads
