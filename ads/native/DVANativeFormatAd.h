#pragma once

// What the app-install and content native formats share beyond the native ad model: the keys of their
// JSON both read (headline, call to action, body, images, AdChoices attribution, video, the test-ad
// label, the publisher-owned view switch), the hidden overlay every ad built from JSON owns, the
// loading of their images, badge and video, and the registration of a publisher's own ad view. Each
// format adds its keys, its required fields and its asset view ids.
//
// Shared-owned like every native ad. Main thread only.

#include "ads/formats/DVAVideoController.h"
#include "ads/native/DVAMediaContent.h"
#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdAttribution.h"
#include "ads/native/DVANativeAdImage.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "ads/native/DVAOverlayView.h"
#include "platform/ui/ViewSlot.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

// The asset view ids one format's views use.
struct DVANativeFormatAssetIDs {
    const char* adChoicesView;
    const char* attributionIcon;
    const char* attributionText;
    const char* background;
};

class DVANativeFormatAd : public DVANativeAd {
public:
    static constexpr const char* kTestAdLabelSetting = "dvas:nativeTestAdLabel:enabled";
    static constexpr const char* kTestAdLabelPrefix = "Test Ad: ";
    static constexpr const char* kNotEnabledForAccountMessage =
        "Your account must be enabled to use this feature. Talk to your account manager to request this "
        "feature "
        "for your account. In the meantime, this method is a no-op.";

    ~DVANativeFormatAd() override;

    const std::optional<std::string>& headline() const { return m_headline; }
    const std::optional<std::string>& callToAction() const { return m_callToAction; }
    const std::optional<std::string>& body() const { return m_body; }
    // The images that loaded (every served one when image loading is disabled).
    const std::vector<std::shared_ptr<DVANativeAdImage>>& images() const { return m_availableNativeAdImages; }
    const std::shared_ptr<DVANativeAdAttribution>& attribution() const { return m_attribution; }
    // The first icon of the badge, once it has loaded.
    const std::shared_ptr<DVANativeAdImage>& adChoicesIcon() const { return m_adChoicesIcon; }
    bool publisherOwnedAdViewAllowed() const { return m_publisherOwnedAdViewAllowed; }
    DVAOverlayView* overlayView() const;
    void setMediaContent(std::shared_ptr<DVAMediaContentDisplaying> mediaContent)
    {
        m_mediaContent = std::move(mediaContent);
    }
    // A view of the publisher's own in place of the badge the ad makes.
    void setAdChoicesContentView(std::unique_ptr<platform::View> view)
    {
        m_adChoicesContentView.reset(std::move(view));
    }

    // The publisher's own ad view (allowed by "allow_pub_owned_ad_view"; a format view, of either format,
    // is refused): the asset views by asset id, an AdChoices id among the clickable ones making the badge
    // clickable. Misuse is logged and changes nothing.
    void registerAdViewAssetViews(platform::View* adView,
                                  const std::optional<DVANativeAdViewPolicy::AssetViews>& assetViews);
    void registerAdViewClickableAssetViewsNonclickableAssetViews(
        platform::View* adView, const std::optional<DVANativeAdViewPolicy::AssetViews>& clickable,
        const std::optional<DVANativeAdViewPolicy::AssetViews>& nonclickable);
    void unregisterAdView();

    // DVANativeAd.
    std::set<std::string> requiredAssets() const override;
    // The stored view; else a network's own; else, with an attribution, a badge made from it.
    platform::ViewSlot* adChoicesContentView() override;
    platform::ViewSlot* overlayViewSlot() override { return &m_overlayView; }
    std::shared_ptr<DVAMediaContentDisplaying> mediaContent() const override { return m_mediaContent; }
    DVAVideoController* videoController() const override { return m_videoController.get(); }
    void setSlot(std::shared_ptr<DVASlot> slot) override;
    void loadAssetsWithCompletionHandler(AssetLoadCompletionHandler completion) override;
    // DVALoadable.
    std::shared_ptr<DVALoadable> unifiedAd() override;

protected:
    // The common keys of the JSON; `iconOrLogoKey` names the format's single image ("app_icon" for the
    // app-install format, "secondary_image" for the content format).
    DVANativeFormatAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options,
                      const char* iconOrLogoKey, const char* iconOrLogoAssetName);
    // A network's ad: its images are shown as they are, its AdChoices view and media content are the
    // network's own; there is no overlay and no attribution.
    DVANativeFormatAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                      const DVANativeAdMediatedAssets& assets, const DVAAdConfiguration& options,
                      const char* iconOrLogoAssetName);

    virtual DVANativeFormatAssetIDs assetIDs() const = 0;
    // The format's own required names.
    virtual std::set<std::string> formatRequiredAssets() const = 0;
    const std::shared_ptr<DVANativeAdImage>& iconOrLogo() const { return m_iconOrLogo; }

private:
    void loadImage(const std::string& assetName, const std::shared_ptr<DVANativeAdImage>& image,
                   bool isServedImage);

    bool m_disableImageLoading{false};
    std::vector<std::shared_ptr<DVANativeAdImage>> m_nativeAdImages;
    std::vector<std::shared_ptr<DVANativeAdImage>> m_availableNativeAdImages;
    platform::ViewSlot m_overlayView;
    std::unique_ptr<DVAVideoController> m_videoController;
    std::shared_ptr<DVANativeAdAttribution> m_attribution;
    std::optional<std::string> m_headline;
    std::optional<std::string> m_callToAction;
    std::optional<std::string> m_body;
    std::shared_ptr<DVANativeAdImage> m_iconOrLogo;
    const std::string m_iconOrLogoAssetName;
    bool m_publisherOwnedAdViewAllowed{false};
    std::shared_ptr<DVANativeAdImage> m_adChoicesIcon;
    std::shared_ptr<DVAMediaContentDisplaying> m_mediaContent;
    platform::ViewSlot m_adChoicesContentView;
    // A network's own AdChoices view, kept by its ad, which the mediated ad keeps.
    platform::ViewSlot* m_mediatedAdChoicesView{nullptr};
};

} // namespace ads
