#pragma once

// How one ad web view is to be built: which engine, which injected scripts, and the media and
// data-detector settings. Each maker of a web view builds one from a settings dictionary of its own
// (stored by the SDK-core constants under a user-defaults key per use); a field the dictionary does
// not carry falls back to a global setting. The web view reads it once, when it is made. A plain
// value (copying keeps every field, whatever the settings say later); any thread may build one.

#include "platform/foundation/Value.h"
#include "platform/web/WebViewConfiguration.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

class DVAWebViewConfiguration {
public:
    // The settings-dictionary keys of each maker of web views.
    static constexpr const char* kBannerSettingsName = "banner_wv_config";
    static constexpr const char* kInterstitialSettingsName = "interstitial_wv_config";
    static constexpr const char* kSDKCoreSettingsName = "sdk_core_wv_config";
    static constexpr const char* kLogbookSettingsName = "logbook_wv_config";
    // The engine key that selects the full engine; anything else selects the older one.
    static constexpr const char* kWebKitClassKey = "wk";

    // All fields from the settings and fixed values, as with a nil dictionary.
    DVAWebViewConfiguration();
    // A present dictionary entry overrides the setting, a present NO included.
    explicit DVAWebViewConfiguration(const platform::Dictionary* configuration);
    // The dictionary stored under the settings name (none when absent or not a dictionary).
    static DVAWebViewConfiguration fromSettingsNamed(std::string_view settingsName);

    uint64_t dataDetectorType() const { return m_dataDetectorType; }
    void setDataDetectorType(uint64_t type) { m_dataDetectorType = type; }
    bool mediaPlaybackRequiresUserAction() const { return m_mediaPlaybackRequiresUserAction; }
    void setMediaPlaybackRequiresUserAction(bool value) { m_mediaPlaybackRequiresUserAction = value; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool value) { m_scalesPageToFit = value; }
    const std::optional<std::string>& webViewClassKey() const { return m_webViewClassKey; }
    void setWebViewClassKey(std::optional<std::string> key) { m_webViewClassKey = std::move(key); }
    bool DMSGScriptHandlerEnabled() const { return m_DMSGScriptHandlerEnabled; }
    bool resizeScriptEnabled() const { return m_resizeScriptEnabled; }
    bool loadOnIframeScriptEnabled() const { return m_loadOnIframeScriptEnabled; }
    // Ad pages share the SDK's one in-memory website data store (DVAAdWebsiteDataStore), and with it
    // their web processes; a view that shows other pages (the in-app browser) keeps a store of its own.
    bool sharesAdWebsiteData() const { return m_sharesAdWebsiteData; }
    void setSharesAdWebsiteData(bool value) { m_sharesAdWebsiteData = value; }

    // The platform web view's configuration both engines start from: media, scaling and data store.
    platform::WebViewConfiguration platformConfiguration() const;

private:
    uint64_t m_dataDetectorType{0};
    bool m_mediaPlaybackRequiresUserAction{false};
    bool m_scalesPageToFit{false};
    std::optional<std::string> m_webViewClassKey;
    bool m_DMSGScriptHandlerEnabled{false};
    bool m_resizeScriptEnabled{false};
    bool m_loadOnIframeScriptEnabled{false};
    bool m_sharesAdWebsiteData{true};
};

} // namespace ads
