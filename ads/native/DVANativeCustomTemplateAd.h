#pragma once

// The custom-template native ad (format template id "3"): the response names a template of the
// publisher's and lists its assets by name, each a string or an image, plus an optional video. The
// publisher reads the assets by key, renders them itself, reports clicks per asset key and the
// impression explicitly, and may take the click itself with a custom click handler that is given the
// clicked asset's name. The ad loader hands it to the publisher only when the publisher asked for its
// template id.
//
// Shared-owned. Main thread only; the click handlers always run on a later turn of the main queue.

#include "ads/formats/DVAVideoController.h"
#include "ads/native/DVAMediaContent.h"
#include "ads/native/DVAMediaView.h"
#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewSlot.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ads {

class DVANativeCustomTemplateAd;

inline constexpr const char* kDVANativeCustomTemplateAdLoaderDelegate =
    "DVANativeCustomTemplateAdLoaderDelegate";

class DVANativeCustomTemplateAdLoaderDelegate {
public:
    // The template ids the publisher accepts: strings (numeric ones) or numbers. None by default.
    virtual platform::Array nativeCustomTemplateIDsForAdLoader(const DVAAdLoader&) { return {}; }
    virtual void adLoaderDidReceiveNativeCustomTemplateAd(DVAAdLoader&,
                                                          std::shared_ptr<DVANativeCustomTemplateAd>) = 0;

protected:
    ~DVANativeCustomTemplateAdLoaderDelegate() = default;
};

class DVANativeCustomTemplateAd final : public DVANativeAd {
public:
    using CustomClickHandler = std::function<void(const std::string& assetName)>;
    using DeprecatedClickHandler = std::function<void()>;

    static constexpr const char* kTemplateID = "3";
    // The key the video is offered and clicked under.
    static constexpr const char* kVideoMediaViewKey = "_videoMediaView";

    // Null without a usable "custom_template_id" (a string or a number).
    static std::shared_ptr<DVANativeCustomTemplateAd>
    initWithDictionaryOptions(const platform::Dictionary& adJSON, const DVAAdConfiguration& options);
    DVANativeCustomTemplateAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options,
                              std::string templateID);
    // A network's custom-template ad: its named assets are available at once (its images come ready),
    // its media view, when it has one, is offered under kVideoMediaViewKey once loaded, and impressions
    // and clicks reach the network's ad through the mediated ad. Null without a template id.
    static std::shared_ptr<DVANativeCustomTemplateAd>
    initWithMediatedNativeAdOptions(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                    const DVANativeAdMediatedAssets& assets,
                                    const DVAAdConfiguration& options);
    DVANativeCustomTemplateAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                              const DVANativeAdMediatedAssets& assets, const DVAAdConfiguration& options);

    // The class the ad loader knows the format by.
    static std::shared_ptr<DVALoadableClass> loadableClass();

    const std::string& templateID() const { return m_templateID; }
    // Sorted without regard to case.
    std::vector<std::string> availableAssetKeys() const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::shared_ptr<DVANativeAdImage> imageForKey(const std::string& key) const;
    // The media view of a loaded video; null while the video controller reports no video. The ad keeps
    // it while the publisher has not placed it.
    platform::ViewSlot* mediaView();
    // "<DVANativeCustomTemplateAd: 0x…, availableAssetKeys:[a, b]>".
    std::string description() const;

    // A click on an available asset (a custom click handler, when set, is told in the click message);
    // a key that is not available is logged and reported nowhere.
    void performClickOnAssetWithKey(const std::string& key);
    // The older call: the handler runs once, when the page's click message arrives; another call while
    // one waits is ignored.
    void performClickOnAssetWithKeyCustomClickHandler(const std::string& key, DeprecatedClickHandler handler);
    void recordImpression();
    CustomClickHandler customClickHandler() const;
    void setCustomClickHandler(CustomClickHandler handler);

    // DVANativeAd.
    std::string adFormatTemplateID() const override { return kTemplateID; }
    std::shared_ptr<DVALoadableClass> adClass() const override { return loadableClass(); }
    // Only an ad of a template id the request named.
    bool hasValidConfigurationForRequestParameters(const platform::Dictionary* requestParameters) override;
    std::set<std::string> requiredAssets() const override;
    std::shared_ptr<DVAMediaContentDisplaying> mediaContent() const override { return m_mediaContent; }
    DVAVideoController* videoController() const override { return m_videoController.get(); }
    void setSlot(std::shared_ptr<DVASlot> slot) override;
    void loadAssetsWithCompletionHandler(AssetLoadCompletionHandler completion) override;
    void adLoaderDidReceiveAd(DVAAdLoader& adLoader) override;

private:
    using Images = std::map<std::string, std::shared_ptr<DVANativeAdImage>>;

    void loadImageAssetsWithImageDictionary(const Images& images);
    void setImageForKey(std::shared_ptr<DVANativeAdImage> image, const std::string& key);
    void handleCustomClickNotification(const platform::Dictionary& parameters);
    void beginObservingVideoClicks();

    bool m_disableImageLoading{false};
    Images m_optionalImages;
    Images m_requiredImages;
    Images m_imageAssets;
    std::map<std::string, std::optional<std::string>> m_stringAssets;
    std::shared_ptr<DVAMediaContentDisplaying> m_mediaContent;
    platform::ViewSlot m_mediaView;
    std::set<std::string> m_availableAssetKeys;
    std::unique_ptr<DVAVideoController> m_videoController;
    CustomClickHandler m_customClickHandler;
    DeprecatedClickHandler m_deprecatedCustomClickHandler;
    const std::string m_templateID;
    std::unique_ptr<platform::ObserverToken> m_customClickObserver;
    std::unique_ptr<platform::ObserverToken> m_videoClickObserver;
};

} // namespace ads
