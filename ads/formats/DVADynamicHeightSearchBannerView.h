#pragma once

// The search ad of a fluid search banner: a plain view with a web view of its own that loads the
// search-ads page built from a DVADynamicHeightSearchRequest, grows to the height the page reports
// ("dmsg://adResized?height=…") and hands taps on ads to its owner as landing-page URLs. No slot, no
// refresh and no full-screen session take part.
//
// Owned like any view (by its search banner); the delegate is held weakly. Main thread only.

#include "ads/display/DVAWebView.h"
#include "ads/display/DVAWebViewDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <string>

namespace ads {

class DVADynamicHeightSearchBannerView;
class DVARequest;

class DVADynamicHeightSearchBannerViewDelegate {
public:
    virtual void bannerViewDidReceiveAd(DVADynamicHeightSearchBannerView&) = 0;
    virtual void bannerViewDidUpdateDesiredContentSize(DVADynamicHeightSearchBannerView&,
                                                       const platform::Size&) = 0;
    virtual void bannerViewDidFailToReceiveAdWithError(DVADynamicHeightSearchBannerView&,
                                                       const platform::Error&) = 0;
    virtual void bannerViewDidReceiveLandingPageURL(DVADynamicHeightSearchBannerView&,
                                                    const platform::URL&) = 0;

protected:
    ~DVADynamicHeightSearchBannerViewDelegate() = default;
};

class DVADynamicHeightSearchBannerView final : public platform::View, public DVAWebViewDelegate {
public:
    enum class AdState : int64_t { New = 0, Loading = 1, AdShown = 2, Failed = 3 };

    // The page goes in a web view of the engine that "/doruva/ads/afs_wv_config" selects.
    explicit DVADynamicHeightSearchBannerView(const platform::Rect& frame);
    ~DVADynamicHeightSearchBannerView() override;

    std::string_view className() const override { return "DVADynamicHeightSearchBannerView"; }

    // Only a DVADynamicHeightSearchRequest without child-directed treatment loads; any other request
    // fails (code 12) on the next turn of the main loop.
    void loadRequest(const DVARequest& request);
    AdState adState() const { return m_adState; }
    const std::string& adUnitID() const { return m_adUnitID; }
    void setAdUnitID(std::string adUnitID) { m_adUnitID = std::move(adUnitID); }
    DVADynamicHeightSearchBannerViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVADynamicHeightSearchBannerViewDelegate> delegate)
    {
        m_delegate = delegate;
    }
    // The web view's size.
    platform::Size currentAdSize() const;
    DVAWebView& adWebView() const { return *m_adWebView; }

    // DVAWebViewDelegate: the page's messages arrive as "dmsg://" navigations, and its links go to the
    // owner instead of loading.
    bool webViewShouldStartLoadWithRequestNavigationType(DVAWebView&, const platform::URLRequest&,
                                                         platform::NavigationType) override;
    void webViewDidFailLoadWithError(DVAWebView&, const platform::Error&) override;
    void webViewRunJavaScriptAlertPanelWithTitleMessageCompletionHandler(
        DVAWebView&, const std::string&, const std::string&, std::function<void()> completion) override;

private:
    void adResized(const platform::URL& url);
    void updateInternalAdViewHeightAndNotifyDelegateWithHeight(double height);
    void handleUserDidTapAdDestinationURL(const platform::URL& url);
    void failLater(const std::string& message);

    DVAWebView* m_adWebView{nullptr};
    AdState m_adState{AdState::New};
    std::string m_adUnitID;
    platform::WeakPtr<DVADynamicHeightSearchBannerViewDelegate> m_delegate;
};

} // namespace ads
