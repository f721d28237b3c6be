#pragma once

// The content native ad (format template id "1"): headline and body (required), call to action,
// advertiser and logo, its images, AdChoices badge, media and overlay. The ad loader builds it from the
// ad's JSON and hands it to a delegate that adopts DVANativeContentAdLoaderDelegate.
//
// Shared-owned. Main thread only.

#include "ads/native/DVANativeFormatAd.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVANativeContentAd;

class DVANativeContentAdLoaderDelegate {
public:
    virtual void adLoaderDidReceiveNativeContentAd(DVAAdLoader&, std::shared_ptr<DVANativeContentAd>) = 0;

protected:
    ~DVANativeContentAdLoaderDelegate() = default;
};

class DVANativeContentAd final : public DVANativeFormatAd {
public:
    static constexpr const char* kTemplateID = "1";
    static constexpr DVANativeFormatAssetIDs kAssetIDs{"1010", "1007", "1008", "1099"};

    // Null when the JSON lacks the headline or the body.
    static std::shared_ptr<DVANativeContentAd> initWithDictionaryOptions(const platform::Dictionary& adJSON,
                                                                         const DVAAdConfiguration& options);
    DVANativeContentAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options);

    // Null when the network's ad lacks the headline or the body.
    static std::shared_ptr<DVANativeContentAd>
    initWithMediatedNativeAdOptions(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                    const DVANativeAdMediatedAssets& assets,
                                    const DVAAdConfiguration& options);
    DVANativeContentAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                       const DVANativeAdMediatedAssets& assets, const DVAAdConfiguration& options);
    // The class the ad loader knows the format by.
    static std::shared_ptr<DVALoadableClass> loadableClass();

    const std::shared_ptr<DVANativeAdImage>& logo() const { return iconOrLogo(); }
    const std::optional<std::string>& advertiser() const { return m_advertiser; }

    // DVANativeAd.
    std::string adFormatTemplateID() const override { return kTemplateID; }
    std::shared_ptr<DVALoadableClass> adClass() const override { return loadableClass(); }
    void adLoaderDidReceiveAd(DVAAdLoader& adLoader) override;

protected:
    DVANativeFormatAssetIDs assetIDs() const override { return kAssetIDs; }
    std::set<std::string> formatRequiredAssets() const override { return {"headline", "body"}; }

private:
    std::optional<std::string> m_advertiser;
};

} // namespace ads
