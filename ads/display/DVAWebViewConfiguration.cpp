#include "ads/display/DVAWebViewConfiguration.h"

#include "ads/display/DVAAdWebsiteDataStore.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASettings.h"

namespace ads {

namespace {

bool boolFromDictionaryOrSetting(const platform::Dictionary* configuration, std::string_view key,
                                 std::string_view settingName)
{
    if (configuration) {
        if (const auto* value = configuration->get(key))
            return value->boolValue();
    }
    return DVASettingsBool(settingName, false);
}

} // namespace

DVAWebViewConfiguration::DVAWebViewConfiguration() : DVAWebViewConfiguration(nullptr) {}

DVAWebViewConfiguration::DVAWebViewConfiguration(const platform::Dictionary* configuration)
{
    m_mediaPlaybackRequiresUserAction =
        boolFromDictionaryOrSetting(configuration, "media_req_action", "banner_prevent_autoplay");

    const platform::Value* classKey = configuration ? configuration->get("class_key") : nullptr;
    std::optional<platform::Value> classKeySetting;
    if (!classKey) {
        classKeySetting = DVASettingsObject("wv_class");
        classKey = classKeySetting ? &*classKeySetting : nullptr;
    }
    if (classKey && classKey->asString())
        m_webViewClassKey = *classKey->asString();

    // Pages reach the message handler only from the system version that has it.
    if (DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(9, 0, 0))
        m_DMSGScriptHandlerEnabled = boolFromDictionaryOrSetting(configuration, "enable_dmsg_script_handler",
                                                                 "enable_dmsg_script_handler");
    m_resizeScriptEnabled =
        boolFromDictionaryOrSetting(configuration, "enable_resize_script", "enable_wv_resize_script");
    m_loadOnIframeScriptEnabled =
        boolFromDictionaryOrSetting(configuration, "enable_iframe_script", "wk_iframe_load");
}

DVAWebViewConfiguration DVAWebViewConfiguration::fromSettingsNamed(std::string_view settingsName)
{
    auto stored = DVASettingsObject(settingsName);
    const platform::Dictionary* dictionary = stored ? stored->asDictionary() : nullptr;
    return DVAWebViewConfiguration(dictionary);
}

platform::WebViewConfiguration DVAWebViewConfiguration::platformConfiguration() const
{
    platform::WebViewConfiguration configuration;
    configuration.allowsInlineMediaPlayback = true;
    configuration.mediaPlaybackRequiresUserAction = m_mediaPlaybackRequiresUserAction;
    configuration.scalesPageToFit = m_scalesPageToFit;
    if (m_sharesAdWebsiteData) {
        configuration.websiteDataStore = DVAAdWebsiteDataStore();
        // Ad pages (a banner, interstitials loaded ahead and kept hidden until shown) share one web
        // process. Composited on the GPU, that process holds a GPU context with its painting threads
        // and caches, and each page, the hidden ones too, its layer surfaces: under a software GL some
        // 45 MiB at rest, more than the pages themselves. Painted on the CPU they look the same.
        configuration.gpuCompositing = false;
    }
    return configuration;
}

} // namespace ads
