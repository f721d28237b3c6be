/*
 * Builds the fields the app-install and content native formats share, either from the served JSON
 * or from a mediated network's assets, and handles loading their images, AdChoices badge and
 * video, plus registering a publisher's own ad view. loadAssetsWithCompletionHandler names each
 * pending asset with addAssetWithNameToRequestedAssets and starts its load. Every load's callback
 * holds the ad only weakly and reports back by that name, through finishedLoadingAssetWithName or
 * failedToLoadAssetWithName. setSlot hands the slot's ad view to the overlay. The register and
 * unregister methods first check the response's permission flag, and registering is refused while
 * a view policy is still set.
 */
#include "ads/native/DVANativeFormatAd.h"

#include "ads/display/DVAAdView.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASettings.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVANativeContentAdView.h"
#include "ads/native/DVAUnifiedNativeAd.h"

#include <cstdio>

namespace ads {

namespace {

// Returns a copy of the text under key, or nullopt when the key is absent or does not hold a
// string.
std::optional<std::string> stringForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    const std::string* text = dictionary.getString(key);
    return text ? std::optional(*text) : std::nullopt;
}

// A missing key reads as false, so flags the response leaves out stay off.
bool boolForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    const platform::Value* value = dictionary.get(key);
    return value && value->boolValue();
}

// Formats the view as "<ClassName: address>", with the address printed by %p into a 32-byte
// buffer, for use in log messages.
std::string viewDescription(const platform::View& view)
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&view));
    return "<" + std::string(view.className()) + ": " + address + ">";
}

} // namespace

DVANativeFormatAd::DVANativeFormatAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options,
                                     const char* iconOrLogoKey, const char* iconOrLogoAssetName)
    : DVANativeAd(adJSON, options), m_videoController(std::make_unique<DVAVideoController>()),
      m_iconOrLogoAssetName(iconOrLogoAssetName)
{
    // The cast yields null when the configuration has no option of that name or it is of another
    // type, and image loading then stays enabled.
    auto imageOptions = std::dynamic_pointer_cast<DVANativeAdImageAdLoaderOptions>(
        options.optionNamed("DVANativeAdImageAdLoaderOptions"));
    m_disableImageLoading = imageOptions && imageOptions->disableImageLoading;
    m_headline = stringForKey(adJSON, "headline");
    m_callToAction = stringForKey(adJSON, "call_to_action");
    m_body = stringForKey(adJSON, "body");
    // The prefix needs all three conditions: a headline, the local setting (off by default) and
    // the response's own flag. With only one or two of them the headline is left as served.
    if (m_headline && DVASettingsBool(kTestAdLabelSetting, false) &&
        boolForKey(adJSON, "render_test_ad_label"))
        m_headline = kTestAdLabelPrefix + *m_headline;
    // Served images are read only when "images" is an array. A factory result of nullopt leaves
    // the list empty, so the ad is still built.
    if (const platform::Value* images = adJSON.get("images"); images && images->asArray()) {
        m_nativeAdImages = DVANativeAdImage::nativeAdImagesFromImageConfigurationArray(*images->asArray(),
                                                                                       imageOptions.get())
                               .value_or(std::vector<std::shared_ptr<DVANativeAdImage>>());
    }
    if (const platform::Dictionary* iconOrLogo = adJSON.getDictionary(iconOrLogoKey))
        m_iconOrLogo = DVANativeAdImage::initWithDictionary(*iconOrLogo);
    m_attribution = DVANativeAdAttribution::initWithDictionary(adJSON.getDictionary("attribution"));
    if (const platform::Dictionary* video = adJSON.getDictionary("video")) {
        auto videoOptions =
            std::dynamic_pointer_cast<DVAVideoOptions>(options.optionNamed("DVAVideoOptions"));
        // The first served image, if there is one, becomes the video's placeholder. The video
        // options are copied into an optional, so a missing option reaches the media as nullopt.
        m_mediaContent = DVAMediaContent::initWithVideoDictionaryPlaceholderImageVideoOptions(
            *video, m_nativeAdImages.empty() ? nullptr : m_nativeAdImages.front(),
            videoOptions ? std::optional(*videoOptions) : std::nullopt);
    }
    // Only ads built from JSON get an overlay. The mediated constructor leaves this slot empty, so
    // overlayView() returns null for those ads.
    m_overlayView.reset(std::make_unique<DVAOverlayView>());
    m_publisherOwnedAdViewAllowed = boolForKey(adJSON, "allow_pub_owned_ad_view");
}

// Mediated images count as available straight away, because m_nativeAdImages stays empty and
// nothing is loaded for them here.
DVANativeFormatAd::DVANativeFormatAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                     const DVANativeAdMediatedAssets& assets,
                                     const DVAAdConfiguration& options, const char* iconOrLogoAssetName)
    : DVANativeAd(std::move(mediatedNativeAd), assets, options), m_availableNativeAdImages(assets.images),
      m_videoController(std::make_unique<DVAVideoController>()), m_headline(assets.headline),
      m_callToAction(assets.callToAction), m_body(assets.body), m_iconOrLogo(assets.iconOrLogo),
      m_iconOrLogoAssetName(iconOrLogoAssetName), m_mediaContent(assets.mediaContent),
      m_mediatedAdChoicesView(assets.adChoicesView)
{
}

DVANativeFormatAd::~DVANativeFormatAd() = default;

std::shared_ptr<DVALoadable> DVANativeFormatAd::unifiedAd()
{
    // Needs the ad to be owned by a shared_ptr already, since shared_from_this would otherwise
    // fail.
    return DVAUnifiedNativeAd::initWithNativeAd(shared_from_this());
}

DVAOverlayView* DVANativeFormatAd::overlayView() const
{
    // Null when no overlay was placed in the slot, as with mediated ads.
    return static_cast<DVAOverlayView*>(m_overlayView.get());
}

std::set<std::string> DVANativeFormatAd::requiredAssets() const
{
    auto required = DVANativeAd::requiredAssets();
    // std::set::merge moves over only the format's names that the base set does not hold yet.
    required.merge(formatRequiredAssets());
    if (m_attribution)
        required.insert("attribution");
    return required;
}

platform::ViewSlot* DVANativeFormatAd::adChoicesContentView()
{
    // Order of choice: a stored view wins, then a mediated network's own view, then a badge built
    // lazily from the attribution. The badge is built on the first call and cached in the slot, so
    // later calls return the same view.
    if (!m_adChoicesContentView && m_mediatedAdChoicesView)
        return m_mediatedAdChoicesView;
    if (!m_adChoicesContentView && m_attribution)
        m_adChoicesContentView.reset(DVANativeAdAttributionView::initWithAttribution(*m_attribution));
    return m_adChoicesContentView ? &m_adChoicesContentView : nullptr;
}

void DVANativeFormatAd::setSlot(std::shared_ptr<DVASlot> slot)
{
    // The base is updated first so that slot() below returns the new slot.
    DVANativeAd::setSlot(std::move(slot));
    auto* slotAdView = this->slot() ? this->slot()->adView() : nullptr;
    // The overlay gets the slot's ad view only when it is a DVAAdView. With no slot, no ad view or
    // another view class it gets null.
    if (auto* overlay = overlayView())
        overlay->setAdView(slotAdView ? dynamic_cast<DVAAdView*>(&slotAdView->view()) : nullptr);
}

void DVANativeFormatAd::loadImage(const std::string& assetName,
                                  const std::shared_ptr<DVANativeAdImage>& image, bool isServedImage)
{
    // The name is registered before the load starts so that a completion arriving at once still
    // finds it requested.
    addAssetWithNameToRequestedAssets(assetName);
    // The callback holds only a weak reference, so a pending download does not keep a released ad
    // alive. When the ad is gone, the result is dropped.
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeFormatAd>(shared_from_this()));
    image->loadImageWithCompletionHandler([weakSelf, image, assetName, isServedImage](auto error) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (error)
            return self->failedToLoadAssetWithName(assetName);
        // Only served images that loaded join images(). A failed one is reported by name, and the
        // icon or logo never joins the list.
        if (isServedImage)
            self->m_availableNativeAdImages.push_back(image);
        self->finishedLoadingAssetWithName(assetName);
    });
}

void DVANativeFormatAd::loadAssetsWithCompletionHandler(AssetLoadCompletionHandler completion)
{
    // The base stores the completion first; every finished or failed name reported below is
    // counted against it.
    DVANativeAd::loadAssetsWithCompletionHandler(std::move(completion));
    if (!shouldLoadAssets())
        return;
    // With loading disabled, every served image is exposed unloaded and neither the images nor the
    // icon or logo is requested.
    if (m_disableImageLoading) {
        m_availableNativeAdImages = m_nativeAdImages;
    } else {
        if (m_iconOrLogo)
            loadImage(m_iconOrLogoAssetName, m_iconOrLogo, false);
        for (const auto& image : m_nativeAdImages) {
            // Each name is the image's address, a colon, then its URL (empty when it has none).
            // Two images with the same URL therefore still get separate names.
            char identity[32];
            std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(image.get()));
            loadImage(std::string(identity) + ":" +
                          (image->imageURL() ? image->imageURL()->absoluteString() : ""),
                      image, true);
        }
    }
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeFormatAd>(shared_from_this()));
    if (m_attribution) {
        addAssetWithNameToRequestedAssets("attribution");
        m_attribution->loadAssetsWithCompletionHandler([weakSelf](auto error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (error)
                return self->failedToLoadAssetWithName("attribution");
            const auto& icons = self->m_attribution->icons();
            // Only the first badge icon is kept; with no icons it stays null, yet the attribution
            // still counts as loaded.
            self->m_adChoicesIcon = icons.empty() ? nullptr : icons.front();
            self->finishedLoadingAssetWithName("attribution");
        });
    }
    if (m_mediaContent) {
        addAssetWithNameToRequestedAssets("native_ad_media");
        // The media is held weakly too. If it is released before its video finishes loading, the
        // asset fails.
        std::weak_ptr<DVAMediaContentDisplaying> weakMedia = m_mediaContent;
        m_mediaContent->loadVideoWithCompletionHandler([weakSelf, weakMedia](auto error) {
            auto self = weakSelf.lock();
            auto media = weakMedia.lock();
            if (!self)
                return;
            if (error || !media)
                return self->failedToLoadAssetWithName("native_ad_media");
            // Connects the ad's own video controller, which exists from construction, to the
            // media's internal one once the video is ready.
            self->m_videoController->setInternalVideoController(media->videoController());
            self->finishedLoadingAssetWithName("native_ad_media");
        });
    }
}

void DVANativeFormatAd::registerAdViewAssetViews(
    platform::View* adView, const std::optional<DVANativeAdViewPolicy::AssetViews>& assetViews)
{
    // The single-map form treats every given asset view as clickable, with an empty non-clickable
    // map.
    registerAdViewClickableAssetViewsNonclickableAssetViews(adView, assetViews,
                                                            DVANativeAdViewPolicy::AssetViews());
}

void DVANativeFormatAd::registerAdViewClickableAssetViewsNonclickableAssetViews(
    platform::View* adView, const std::optional<DVANativeAdViewPolicy::AssetViews>& clickable,
    const std::optional<DVANativeAdViewPolicy::AssetViews>& nonclickable)
{
    // The checks run in this order, and each logs one message and returns without changing
    // anything: the account flag from "allow_pub_owned_ad_view", then null arguments, then a
    // format's own view class, then an already registered view.
    if (!m_publisherOwnedAdViewAllowed)
        return DVALogPublicMessage(kNotEnabledForAccountMessage);
    if (!adView || !clickable || !nonclickable)
        return DVALogPublicMessage("Cannot register nil ad view or nil asset view dictionary.");
    if (dynamic_cast<DVANativeAppInstallAdView*>(adView) || dynamic_cast<DVANativeContentAdView*>(adView))
        return DVALogPublicMessage(
            DVAFormat("Not allowed to register ZuZid native ad view: %@", {viewDescription(*adView)}));
    if (nativeAdViewPolicy())
        return DVALogPublicMessage(
            "Failed to register ad view and asset views: please first unregister the previous ad view.");
    DVANativeFormatAssetIDs ids = assetIDs();
    auto policy =
        DVANativeAdViewPolicy::initWithAdView(adView, std::string(ids.adChoicesView), ids.attributionIcon,
                                              ids.attributionText, ids.background, true);
    // The badge is clickable only when the AdChoices id is a key of the clickable map; listing it
    // as non-clickable leaves it unclickable.
    policy->setAdChoicesViewClickable(clickable->contains(ids.adChoicesView));
    policy->setClickableAssetViewsNonclickableAssetViews(*clickable, *nonclickable);
    policy->setNativeAd(std::static_pointer_cast<DVANativeAd>(shared_from_this()));
    // The tap recogniser the policy put on the view keeps it.
    setNativeAdViewPolicy(policy);
}

void DVANativeFormatAd::unregisterAdView()
{
    if (!m_publisherOwnedAdViewAllowed)
        return DVALogPublicMessage(kNotEnabledForAccountMessage);
    // The stored policy is cleared even when there was none, so that a later register call passes
    // the already-registered check.
    if (auto policy = nativeAdViewPolicy())
        policy->unregisterAdView();
    setNativeAdViewPolicy({});
}

} // namespace ads
