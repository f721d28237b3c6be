/*
 * Builds the custom-template native ad either from the server's JSON or from a network's mediated
 * assets, and keeps its string and image assets by name. String keys are available from
 * construction. JSON image keys become available only once their image has loaded, or at once when
 * image loading is disabled. The loadable class makes the request's template id list from the
 * delegate, and hasValidConfigurationForRequestParameters then rejects ads whose template id the
 * request did not name. Clicks go through performClickOnAssetWithKey; setSlot subscribes to the ad
 * view's custom-click notification, which queues the one-shot older handler and then the custom
 * handler on the main queue. A loaded video adds kVideoMediaViewKey and routes clicks on it into
 * the same click path.
 */
#include "ads/native/DVANativeCustomTemplateAd.h"

#include "ads/display/DVAAdView.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAdClass.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ads {

namespace {

// A template id as the server or the publisher gives it: a string as it is, a number as its decimal
// text; nothing for anything else.
std::optional<std::string> templateIDText(const platform::Value& value)
{
    if (const std::string* text = value.asString())
        return *text;
    // Numbers go through stringValue, so the integer 10063170 gives "10063170"; arrays,
    // dictionaries and any other kind give nothing.
    if (value.isInteger() || value.isDouble())
        return value.stringValue();
    return std::nullopt;
}

// Whether the whole text reads as a number.
bool isNumeric(const std::string& text)
{
    // strtod parses a leading number and points end just past it: "10063170" leaves end on the
    // terminator (true), "tones-card" leaves end at the start (false), "12ab" stops at 'a'
    // (false), and "" leaves end at the start (false); leading whitespace, hex and "inf" also
    // pass, since strtod accepts them.
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

platform::Dictionary requestParametersForAdLoader(const DVAAdLoader& adLoader)
{
    platform::Array ids;
    // A delegate that does not adopt the custom-template interface yields an empty list, so the
    // request names no template.
    auto* delegate = dynamic_cast<DVANativeCustomTemplateAdLoaderDelegate*>(adLoader.delegate());
    for (const auto& value :
         delegate ? delegate->nativeCustomTemplateIDsForAdLoader(adLoader) : platform::Array()) {
        // A non-numeric string only draws a warning; it still falls through and is sent as it is.
        if (value.isString() && !isNumeric(*value.asString())) {
            DVALogPublicMessage(
                DVAFormat("Received non-numeric custom template ID. The template ID may be invalid: %@",
                          {*value.asString()}));
        }
        // Strings and numbers are both sent as text, so a publisher's 20001 goes out as "20001".
        if (auto text = templateIDText(value)) {
            ids.push_back(*text);
            continue;
        }
        // Anything else, such as a dictionary, is logged and left out of the request.
        DVALogPublicMessage(DVAFormat("Received non-string custom template ID: %@", {value.description()}));
    }
    // The ids always go out as a list of strings, even when the publisher gave numbers.
    return {{"format", 3}, {"custom_template_ids", ids}, {"allowed_response_types", platform::Array{"ina"}}};
}

} // namespace

std::shared_ptr<DVANativeCustomTemplateAd>
DVANativeCustomTemplateAd::initWithDictionaryOptions(const platform::Dictionary& adJSON,
                                                     const DVAAdConfiguration& options)
{
    // A missing custom_template_id, or one that is neither a string nor a number (an array, say),
    // returns null, and no ad is built.
    const platform::Value* identifier = adJSON.get("custom_template_id");
    auto templateID = identifier ? templateIDText(*identifier) : std::nullopt;
    if (!templateID)
        return nullptr;
    return std::make_shared<DVANativeCustomTemplateAd>(adJSON, options, *templateID);
}

DVANativeCustomTemplateAd::DVANativeCustomTemplateAd(const platform::Dictionary& adJSON,
                                                     const DVAAdConfiguration& options,
                                                     std::string templateID)
    : DVANativeAd(adJSON, options), m_videoController(std::make_unique<DVAVideoController>()),
      m_templateID(std::move(templateID))
{
    // Image loading is off only when the configuration carries DVANativeAdImageAdLoaderOptions
    // with disableImageLoading set; without that option, images load.
    auto imageOptions = std::dynamic_pointer_cast<DVANativeAdImageAdLoaderOptions>(
        options.optionNamed("DVANativeAdImageAdLoaderOptions"));
    m_disableImageLoading = imageOptions && imageOptions->disableImageLoading;
    const platform::Value* assets = adJSON.get("custom_assets");
    // A missing or non-array custom_assets gives an empty list, and the ad then has no named
    // assets.
    for (const auto& entry : assets && assets->asArray() ? *assets->asArray() : platform::Array()) {
        const platform::Dictionary* asset = entry.asDictionary();
        const std::string* name = asset ? asset->getString("name") : nullptr;
        const std::string* type = asset ? asset->getString("type") : nullptr;
        // Entries that are not dictionaries, or that lack a non-empty name and type, are skipped
        // without a log.
        if (!name || name->empty() || !type || type->empty())
            continue;
        // A string asset is available at once, even when string_value is missing or is not a
        // string: its key is listed and stringForKey returns none for it.
        if (*type == "string") {
            const std::string* value = asset->getString("string_value");
            m_stringAssets[*name] = value ? std::optional(*value) : std::nullopt;
            m_availableAssetKeys.insert(*name);
            continue;
        }
        const platform::Value* imageValue = asset->get("image_value");
        const platform::Dictionary* imageDictionary = imageValue ? imageValue->asDictionary() : nullptr;
        // Only type "image" with a dictionary image_value that DVANativeAdImage accepts is kept,
        // so types such as "video" are dropped here. The key is not yet made available; that
        // happens when the image loads, or when loading starts with image loading disabled.
        auto image = *type == "image" && imageDictionary
                         ? DVANativeAdImage::initWithDictionary(*imageDictionary)
                         : nullptr;
        if (!image)
            continue;
        // A later asset of the same name takes the place of the earlier one.
        m_optionalImages.erase(*name);
        // Both maps are cleared because the new image's required flag may differ from the old
        // one's, which would otherwise leave the name in both maps; the flag decides whether
        // requiredAssets reports the name.
        m_requiredImages.erase(*name);
        (image->required() ? m_requiredImages : m_optionalImages)[*name] = std::move(image);
    }
    // A dictionary "video" builds media content with no placeholder image, passing DVAVideoOptions
    // when configured; the video itself loads in loadAssetsWithCompletionHandler.
    if (const platform::Value* video = adJSON.get("video"); video && video->asDictionary()) {
        auto videoOptions =
            std::dynamic_pointer_cast<DVAVideoOptions>(options.optionNamed("DVAVideoOptions"));
        m_mediaContent = DVAMediaContent::initWithVideoDictionaryPlaceholderImageVideoOptions(
            *video->asDictionary(), nullptr, videoOptions ? std::optional(*videoOptions) : std::nullopt);
    }
}

std::shared_ptr<DVANativeCustomTemplateAd> DVANativeCustomTemplateAd::initWithMediatedNativeAdOptions(
    std::shared_ptr<DVANativeAdMediation> mediatedNativeAd, const DVANativeAdMediatedAssets& assets,
    const DVAAdConfiguration& options)
{
    if (assets.customTemplateID.empty())
        return nullptr;
    auto ad = std::make_shared<DVANativeCustomTemplateAd>(std::move(mediatedNativeAd), assets, options);
    // Observation starts on the built ad rather than in the constructor, after make_shared, where
    // shared_from_this is usable.
    ad->observeNotificationsFromMediatedNativeAd();
    return ad;
}

DVANativeCustomTemplateAd::DVANativeCustomTemplateAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                                     const DVANativeAdMediatedAssets& assets,
                                                     const DVAAdConfiguration& options)
    : DVANativeAd(std::move(mediatedNativeAd), assets, options),
      m_videoController(std::make_unique<DVAVideoController>()), m_templateID(assets.customTemplateID)
{
    // Mediated strings are available at once, the same way JSON strings are.
    for (const auto& [name, value] : assets.customTemplateStrings) {
        m_stringAssets[name] = value;
        m_availableAssetKeys.insert(name);
    }
    // Mediated images come ready, so they are made available directly and never enter the required
    // or optional maps that loading walks; null images are skipped.
    for (const auto& [name, image] : assets.customTemplateImages) {
        if (image)
            setImageForKey(image, name);
    }
    // The network's media view is shown as the video, when the network has one.
    if (assets.mediaContent && assets.mediaContent->mediaView())
        m_mediaContent = assets.mediaContent;
}

std::shared_ptr<DVALoadableClass> DVANativeCustomTemplateAd::loadableClass()
{
    // The function-local static builds the class once, with thread-safe initialisation under C++
    // rules, and every call returns that same instance; the lambda hands the class the JSON
    // factory.
    static const auto adClass = std::make_shared<DVANativeAdClass>(
        kDVANativeCustomTemplateAdClassName, kDVANativeCustomTemplateAdLoaderDelegate,
        requestParametersForAdLoader,
        [](const platform::Dictionary& adJSON, const DVAAdConfiguration& options) {
            return initWithDictionaryOptions(adJSON, options);
        });
    return adClass;
}

std::vector<std::string> DVANativeCustomTemplateAd::availableAssetKeys() const
{
    std::vector<std::string> keys(m_availableAssetKeys.begin(), m_availableAssetKeys.end());
    // The comparison is by caseFold, so {badge, Caption, headline, hero} sorts as badge, Caption,
    // headline, hero; stable_sort keeps the set's byte order among keys that fold equal, so "Hero"
    // stays before "hero".
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& left, const std::string& right) {
        return platform::caseFold(left) < platform::caseFold(right);
    });
    return keys;
}

std::optional<std::string> DVANativeCustomTemplateAd::stringForKey(const std::string& key) const
{
    auto found = m_stringAssets.find(key);
    // A key that is listed but has no string value and a key that is unknown both give none.
    return found == m_stringAssets.end() ? std::nullopt : found->second;
}

std::shared_ptr<DVANativeAdImage> DVANativeCustomTemplateAd::imageForKey(const std::string& key) const
{
    auto found = m_imageAssets.find(key);
    // JSON images appear here only after loading, or at once with image loading disabled, so
    // before then their keys give null.
    return found == m_imageAssets.end() ? nullptr : found->second;
}

platform::ViewSlot* DVANativeCustomTemplateAd::mediaView()
{
    // Both a media view and a video controller that reports video content are needed; m_mediaView
    // is filled only by a successful video load.
    if (!m_mediaView || !m_videoController->hasVideoContent())
        return nullptr;
    return &m_mediaView;
}

std::string DVANativeCustomTemplateAd::description() const
{
    char address[32];
    // snprintf truncates to the 32-byte buffer rather than writing past it.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return DVAFormat("<DVANativeCustomTemplateAd: %@, availableAssetKeys:[%@]>",
                     {address, platform::joined(availableAssetKeys(), ", ")});
}

// Clicks and impressions.

void DVANativeCustomTemplateAd::performClickOnAssetWithKey(const std::string& key)
{
    MAIN_THREAD_ONLY();
    // Clearing the pending older handler here means a click on an unavailable key, even one made
    // through the older call, leaves nothing waiting to block later calls; no click reaches the
    // page.
    if (!m_availableAssetKeys.contains(key)) {
        m_deprecatedCustomClickHandler = nullptr;
        return DVALogPublicMessage(DVAFormat("Asset is unavailable. Cannot perform click on \"%@\".", {key}));
    }
    // The flag is set when either handler is set and left out otherwise, telling the page that the
    // app takes the click.
    bool hasHandler = m_customClickHandler || m_deprecatedCustomClickHandler;
    platform::Dictionary environment;
    if (hasHandler)
        environment.set("has_custom_click_handler", true);
    // The view argument is null because the click is named by its asset key only.
    performClickOnViewAssetNameEnvironment(nullptr, key, environment);
}

void DVANativeCustomTemplateAd::performClickOnAssetWithKeyCustomClickHandler(const std::string& key,
                                                                             DeprecatedClickHandler handler)
{
    MAIN_THREAD_ONLY();
    // A null handler skips the check and just clicks, so a plain click still goes through while an
    // older handler waits; a second handler while one waits is logged and its click is not sent.
    if (handler) {
        if (m_deprecatedCustomClickHandler)
            return DVALogPublicMessage(
                "Still processing prior click event. This click event will be ignored.");
        m_deprecatedCustomClickHandler = std::move(handler);
    }
    performClickOnAssetWithKey(key);
}

void DVANativeCustomTemplateAd::recordImpression()
{
    // The impression is recorded with an empty environment.
    recordImpressionWithEnvironment({});
}

DVANativeCustomTemplateAd::CustomClickHandler DVANativeCustomTemplateAd::customClickHandler() const
{
    MAIN_THREAD_ONLY();
    return m_customClickHandler;
}

void DVANativeCustomTemplateAd::setCustomClickHandler(CustomClickHandler handler)
{
    MAIN_THREAD_ONLY();
    m_customClickHandler = std::move(handler);
}

void DVANativeCustomTemplateAd::handleCustomClickNotification(const platform::Dictionary& parameters)
{
    MAIN_THREAD_ONLY();
    // The older handler is taken out before it is queued, so it runs once and a later message
    // finds none; it is queued even when the message names no asset.
    if (auto deprecated = std::exchange(m_deprecatedCustomClickHandler, nullptr))
        platform::DispatchQueue::main().async(std::move(deprecated));
    const std::string* asset = parameters.getString("asset");
    if (!asset)
        return;
    // The custom handler is read when the queued block runs, not now, so the handler set at that
    // time is used; the weak reference means nothing happens once the ad is gone.
    platform::DispatchQueue::main().async(
        [weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeCustomTemplateAd>(shared_from_this())),
         asset = *asset] {
            auto ad = weakSelf.lock();
            if (auto handler = ad ? ad->customClickHandler() : nullptr)
                handler(asset);
        });
}

// Loading.

bool DVANativeCustomTemplateAd::hasValidConfigurationForRequestParameters(
    const platform::Dictionary* requestParameters)
{
    // A null requestParameters is refused, even after the base check passes.
    if (!DVANativeAd::hasValidConfigurationForRequestParameters(requestParameters) || !requestParameters)
        return false;
    const platform::Value* ids = requestParameters->get("custom_template_ids");
    const platform::Array* list = ids ? ids->asArray() : nullptr;
    // Only string entries are compared, exactly and case-sensitively; since
    // requestParametersForAdLoader sends numbers as text, a publisher's 20001 matches an ad whose
    // id is "20001", and an ad whose id is "777" matches no entry.
    return list && std::any_of(list->begin(), list->end(), [this](const platform::Value& identifier) {
               return identifier.asString() && *identifier.asString() == m_templateID;
           });
}

std::set<std::string> DVANativeCustomTemplateAd::requiredAssets() const
{
    // The base set plus every JSON image whose required flag was set.
    auto required = DVANativeAd::requiredAssets();
    for (const auto& [key, image] : m_requiredImages)
        required.insert(key);
    return required;
}

void DVANativeCustomTemplateAd::setSlot(std::shared_ptr<DVASlot> slot)
{
    // The old observer is dropped before the slot changes, so messages from a previous ad view
    // stop arriving; with no slot or no ad view, no observer remains.
    m_customClickObserver.reset();
    DVANativeAd::setSlot(std::move(slot));
    auto* adView = this->slot() ? this->slot()->adView() : nullptr;
    if (!adView)
        return;
    // The page's message that no handler takes comes as a notification from its ad view.
    m_customClickObserver = platform::NotificationCenter::defaultCenter().addObserver(
        "nativeAdCustomClick", &adView->view(),
        [weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeCustomTemplateAd>(shared_from_this()))](
            const platform::Notification& notification) {
            if (auto self = weakSelf.lock())
                self->handleCustomClickNotification(notification.userInfo);
        });
}

void DVANativeCustomTemplateAd::setImageForKey(std::shared_ptr<DVANativeAdImage> image,
                                               const std::string& key)
{
    // A later image under the same key replaces the earlier one, and the key joins the available
    // set.
    m_imageAssets[key] = std::move(image);
    m_availableAssetKeys.insert(key);
}

void DVANativeCustomTemplateAd::loadImageAssetsWithImageDictionary(const Images& images)
{
    // The reference is weak, so a pending image load does not keep the ad alive; a load that
    // finishes after the ad is gone does nothing.
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeCustomTemplateAd>(shared_from_this()));
    for (const auto& entry : images) {
        const std::string& key = entry.first;
        // Each key is registered as requested before its load starts; its completion then reports
        // it as finished or failed under the same key.
        addAssetWithNameToRequestedAssets(key);
        entry.second->loadImageWithCompletionHandler([weakSelf, image = entry.second, key](auto error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // A failed image is reported by name and never joins the available keys, so
            // imageForKey stays null for it.
            if (error)
                return self->failedToLoadAssetWithName(key);
            self->setImageForKey(image, key);
            self->finishedLoadingAssetWithName(key);
        });
    }
}

void DVANativeCustomTemplateAd::loadAssetsWithCompletionHandler(AssetLoadCompletionHandler completion)
{
    // The base call comes first; when shouldLoadAssets is false afterwards, no images or video are
    // loaded here.
    DVANativeAd::loadAssetsWithCompletionHandler(std::move(completion));
    if (!shouldLoadAssets())
        return;
    // With loading disabled, both optional and required images become available at once without
    // their URLs being fetched.
    if (m_disableImageLoading) {
        for (const Images* images : {&m_optionalImages, &m_requiredImages}) {
            for (const auto& [key, image] : *images)
                setImageForKey(image, key);
        }
    } else {
        // Optional images start before required ones, and both go through the same requested and
        // finished bookkeeping.
        loadImageAssetsWithImageDictionary(m_optionalImages);
        loadImageAssetsWithImageDictionary(m_requiredImages);
    }
    // Without video content, there is nothing more to load.
    if (!m_mediaContent)
        return;
    // The video is tracked under the name native_ad_media, while it is offered to the publisher
    // under kVideoMediaViewKey.
    addAssetWithNameToRequestedAssets("native_ad_media");
    m_mediaContent->loadVideoWithCompletionHandler(
        [weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeCustomTemplateAd>(shared_from_this()))](
            auto error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (error)
                return self->failedToLoadAssetWithName("native_ad_media");
            // On success the ad builds its own media view over the content and hands the content's
            // video controller to its own controller, whose hasVideoContent mediaView() checks. It
            // then offers kVideoMediaViewKey and watches for video clicks before reporting the
            // asset finished.
            auto mediaView = std::make_unique<DVAMediaView>();
            mediaView->setMediaContent(self->m_mediaContent);
            self->m_mediaView.reset(std::move(mediaView));
            self->m_videoController->setInternalVideoController(self->m_mediaContent->videoController());
            self->m_availableAssetKeys.insert(kVideoMediaViewKey);
            self->beginObservingVideoClicks();
            self->finishedLoadingAssetWithName("native_ad_media");
        });
}

void DVANativeCustomTemplateAd::beginObservingVideoClicks()
{
    auto* page = m_mediaContent->mediaView();
    // Video clicks are observed only when the content's media view holds a DVAAdView; otherwise no
    // observer is set.
    auto* adView = page ? dynamic_cast<DVAAdView*>(page->get()) : nullptr;
    if (!adView)
        return;
    // Each video click becomes a click on kVideoMediaViewKey, which is available by then because
    // the key was inserted just before this call.
    m_videoClickObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVANativeAdVideoClickNotificationName, static_cast<const void*>(adView),
        [weakSelf = std::weak_ptr(std::static_pointer_cast<DVANativeCustomTemplateAd>(shared_from_this()))](
            const auto&) {
            if (auto self = weakSelf.lock())
                self->performClickOnAssetWithKey(kVideoMediaViewKey);
        });
}

void DVANativeCustomTemplateAd::adLoaderDidReceiveAd(DVAAdLoader& adLoader)
{
    // Downloaded impression URLs are pinged on receipt, before any delegate is told.
    pingDownloadedImpressionURLs();
    // A delegate without the custom-template interface is not told, although the ping has already
    // gone out.
    if (auto* delegate = dynamic_cast<DVANativeCustomTemplateAdLoaderDelegate*>(adLoader.delegate()))
        delegate->adLoaderDidReceiveNativeCustomTemplateAd(
            adLoader, std::static_pointer_cast<DVANativeCustomTemplateAd>(shared_from_this()));
}

} // namespace ads
