#pragma once

// The hidden ad view the SDK-core web view runs its page in: a DVAAdView of zero size built from the
// settings dictionary "sdk_core_wv_config" (its web view class key replaced by the one the SDK-core
// controller's web view experiment chose, when it chose one), whose delegate this object is. Navigations and
// load events go to the SDK-core web view first; what it leaves undecided goes to a plain DVAAdViewDelegate,
// whose handler list (or the notification center) gets the messages nobody else took, and whose page timings
// go to the SDK-core web view's CSI hub. Nothing opens outside the app from the hidden page: the plain
// delegate has no opener.
//
// Owned by the SDK-core web view; holds it weakly. Main thread only.

#include "ads/core/DVASDKCoreAdView.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVACSIHubTimings.h"

#include <memory>

namespace ads {

class DVASDKCoreHiddenAdView final : public platform::Weakable,
                                     public DVASDKCoreAdView,
                                     public DVAAdViewEventDelegate {
public:
    // Null when no web view can be made.
    static std::unique_ptr<DVASDKCoreHiddenAdView>
    create(std::weak_ptr<DVASDKCoreAdViewEvents> events, const DVASDKCoreAdViewMaker::PlatformWebViewFactory&,
           const std::optional<std::string>& webViewClassKey);
    ~DVASDKCoreHiddenAdView() override;

    DVAAdView& adView() const { return *m_adView; }
    DVAAdViewDelegate& adViewDelegate() { return m_adViewDelegate; }

    // DVASDKCoreAdView.
    DVADMSGAdView& DMSGAdView() override { return m_adView->DMSGAdView(); }
    platform::WebView& webView() override { return m_adView->webView().webView(); }
    void loadRequest(const platform::URLRequest& request) override { m_adView->loadRequest(request); }
    void executeJavaScriptAsynchronouslyFromString(std::string script) override;
    void callScriptFunctionAsynchronously(const std::string& functionPath, platform::Array arguments) override
    {
        m_adView->callScriptFunctionAsynchronously(functionPath, std::move(arguments));
    }
    std::optional<platform::URL> URL() const override { return m_adView->URL(); }
    bool adViewDelegateShouldStartLoadWithRequestNavigationType(const platform::URLRequest&,
                                                                platform::NavigationType) override;
    void adViewDelegateDidFinishLoad() override { m_adViewDelegate.adViewDidFinishLoad(*m_adView); }
    void adViewDelegateDidFailLoadWithError(const platform::Error& error) override
    {
        m_adViewDelegate.adViewDidFailLoadWithError(*m_adView, error);
    }

    // DVAAdViewEventDelegate: the SDK-core web view hears first.
    bool adViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                        platform::NavigationType) override;
    void adViewDidFinishLoad(DVAAdView&) override;
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error&) override;
    // A page whose process ended fails its load next, which is what the SDK-core web view hears.
    void adViewWebProcessDidTerminate(DVAAdView&) override {}

private:
    DVASDKCoreHiddenAdView(std::weak_ptr<DVASDKCoreAdViewEvents>, std::unique_ptr<DVAAdView>);

    // The plain delegate, but the page's "instrument" timings land in the SDK-core web view's hub.
    class PageDelegate final : public DVAAdViewDelegate {
    public:
        explicit PageDelegate(std::weak_ptr<DVACSI> CSI) : m_CSITimings(std::move(CSI)) {}
        DVACSIDMSGTimings* CSIForDMSGHandler(DVACSIDMSGHandler&) override
        {
            return m_CSITimings.isAlive() ? &m_CSITimings : nullptr;
        }

    private:
        DVACSIHubTimings m_CSITimings;
    };

    std::weak_ptr<DVASDKCoreAdViewEvents> m_events;
    std::unique_ptr<DVAAdView> m_adView;
    PageDelegate m_adViewDelegate;
};

} // namespace ads
