#pragma once

// Runs the logging script in a hidden web page: an empty document loaded from the configured base URL,
// with the script added as a user script that runs at document start (the script never becomes part of
// the page's markup). Commands reach it as ZEVA_Logbook(commands), handed over as JSON data. It is
// loaded once the page has finished loading; the script has no native network bridge here and uses the
// page's own. The page is never added to a window. Its web view is built from the web view settings
// stored under "logbook_wv_config", the way the ads' web views build theirs, through the display
// library's registered DVALogbookWebViewConfigurationMaker; with none registered, from the defaults.
//
// Shared-owned; made and destroyed on the main thread. Commands may come from any thread: they are
// posted to the main thread when sent elsewhere. isLoaded() may be asked on any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/telemetry/DVALogbookCommandExecuting.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewDelegate.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class WebView;
}

namespace ads {

// Builds the hidden page's web view configuration from the settings stored under "logbook_wv_config".
// Main thread.
class DVALogbookWebViewConfigurationMaker {
public:
    virtual ~DVALogbookWebViewConfigurationMaker() = default;
    virtual platform::WebViewConfiguration makeLogbookWebViewConfiguration() = 0;
};

inline void
DVARegisterLogbookWebViewConfigurationMaker(std::shared_ptr<DVALogbookWebViewConfigurationMaker> maker)
{
    DVANeighbourRegistration<DVALogbookWebViewConfigurationMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVALogbookWebViewConfigurationMaker> DVARegisteredLogbookWebViewConfigurationMaker()
{
    return DVANeighbourRegistration<DVALogbookWebViewConfigurationMaker>::get();
}

class DVALogbookAdViewCommandExecutor final
    : public platform::Weakable,
      public DVALogbookCommandExecuting,
      public platform::WebViewDelegate,
      public std::enable_shared_from_this<DVALogbookAdViewCommandExecutor> {
    struct PrivateTag {};

public:
    // Null for an empty script or when no web view can be made. A base URL that is not http(s) is not
    // used: the page then loads as about:blank.
    static std::shared_ptr<DVALogbookAdViewCommandExecutor>
    initWithScript(const std::string& script, const std::optional<platform::URL>& baseURL);
    DVALogbookAdViewCommandExecutor(PrivateTag, std::unique_ptr<platform::WebView> webView);
    ~DVALogbookAdViewCommandExecutor() override;

    bool isLoaded() const override { return m_loaded; }
    void asynchronouslyExecuteCommands(const platform::Array& commands) override;

    void webViewDidFinishLoad(platform::WebView&) override;

private:
    std::unique_ptr<platform::WebView> m_webView;
    std::atomic<bool> m_loaded{false};
};

} // namespace ads
