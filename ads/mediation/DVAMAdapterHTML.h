#pragma once

// The SDK's adapter for banners whose HTML comes inside the mediation response: the entry's credentials
// carry the ad's HTML ("adxtym_html") and, optionally, a passback URL ("adxtym_passback_url") the
// creative opens when it has no ad. The adapter loads the HTML into a web view of its own and hands the
// view to its connector only once something beyond the view's background shows (checked every fifth
// of a second, at most a hundred times; a page that stays blank is left to the waterfall's time limit).
// A navigation to the passback URL, or to any "passback:" URL, is a no-fill. Banners only.
//
// The web view is a plain one: it loads only http(s), "about:" and "passback:" URLs, has no access to
// files and no bridge to the SDK's messages, since its HTML is the server's and no SDK script runs in it.
//
// Owned by its connector, which it holds weakly. Until it hands its web view over, the web view loads in
// the process's placeholder view (in the main window, off screen), where the engine pictures it; the
// adapter takes it out again when it lets go of it. Main thread only.

#include "ads/mediation/DVAMAdNetworkAdapter.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/mediation/DVAMWebViewRenderedChecker.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/web/WebViewDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Timer;
class WebView;
} // namespace platform

namespace ads {

class DVAMAdNetworkConnector;

class DVAMAdapterHTML final : public platform::Weakable,
                              public DVAMAdNetworkAdapter,
                              public DVAMWebViewRenderedCheckerDelegate,
                              public platform::WebViewDelegate {
public:
    static constexpr const char* kClassName = "DVAMAdapterHTML";
    // The ad's HTML loads as if it came from the ad exchange.
    static constexpr const char* kBaseURL = "https://ads.doruva.com/";
    static constexpr uint64_t kMaximumRenderingChecks = 100;

    static DVAMAdapterClass adapterClass();

    explicit DVAMAdapterHTML(std::weak_ptr<DVAMAdNetworkConnector> connector);
    ~DVAMAdapterHTML() override;

    // DVAMAdNetworkAdapter.
    void getBannerWithSize(const DVAAdSize& adSize) override;
    // Interstitials fail at once (code 0).
    void getInterstitial() override;
    void presentInterstitialFromRootViewController(platform::ViewController&) override;
    void stopBeingDelegate() override;

    // The web view showing the ad, while it lives; for tests.
    platform::WebView* webView() const { return m_webView.get(); }
    uint64_t checkRenderingCount() const { return m_checkRenderingCount; }

    // DVAMWebViewRenderedCheckerDelegate.
    void webViewIsRendered(platform::WebView& webView, bool rendered) override;
    // platform::WebViewDelegate.
    bool webViewShouldStartLoadWithRequest(platform::WebView& webView,
                                           const platform::NavigationAction&) override;

private:
    void clearWebView();
    void createWebViewWithSize(const DVAAdSize& adSize);
    void startRenderingTimer();
    void stopRenderingTimer();
    bool isPassbackRequest(const platform::URL& url) const;
    void failWithCodeText(int64_t code, const std::string& text);

    uint64_t m_checkRenderingCount{0};
    std::shared_ptr<platform::Timer> m_checkRenderingTimer;
    std::shared_ptr<DVAMWebViewRenderedChecker> m_webViewRenderedChecker;
    platform::WeakPtr<platform::WebView> m_webView;
    // Whether the web view is still the adapter's (in the placeholder), not the connector's.
    bool m_ownsWebView{false};
    std::optional<platform::URL> m_passbackURL;
    std::weak_ptr<DVAMAdNetworkConnector> m_connector;
};

} // namespace ads
