#include "ads/formats/DVADynamicHeightSearchBannerView.h"

#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVADynamicHeightSearchRequest.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/URLRequest.h"
#include "platform/runloop/MainThread.h"

#include <cmath>
#include <cstdlib>

namespace ads {

namespace {

// Load failures with this code are dropped unless the "use_cancelled_url_error" setting is on.
constexpr int64_t kCancelledLoadErrorCode = -999;

bool startsWith(const std::string& text, std::string_view prefix)
{
    // A text shorter than the prefix compares unequal, so it gives false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The page's height as a number, read as far as the text is one ("12px" gives 12, "x" gives 0).
// Nothing for a height that is not finite; a negative one counts as 0.
std::optional<double> reportedHeight(const std::optional<std::string>& text)
{
    // An absent "height" parameter reads as 0, so the ad collapses without being announced.
    double height = text ? std::strtod(text->c_str(), nullptr) : 0;
    if (!std::isfinite(height))
        return std::nullopt;
    return std::max(height, 0.0);
}

} // namespace

DVADynamicHeightSearchBannerView::DVADynamicHeightSearchBannerView(const platform::Rect& frame)
    : platform::View(frame)
{
    auto settings = DVASettingsObject("afs_wv_config");
    DVAWebViewConfiguration configuration(settings ? settings->asDictionary() : nullptr);
    auto webView = DVAWebView::create({}, configuration);
    // Starts with zero height; only a resize message from the page gives it one.
    webView->setFrame({0, 0, bounds().width(), 0});
    // The page's width follows the view's; its height is the page's own.
    webView->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth);
    webView->setDelegate(this);
    m_adWebView = &addSubview(std::move(webView));
    setClipsToBounds(true);
}

DVADynamicHeightSearchBannerView::~DVADynamicHeightSearchBannerView()
{
    // The delegate is cleared before stopping so no callback caused by the stop reaches this view
    // while it is being destroyed.
    m_adWebView->setDelegate(nullptr);
    m_adWebView->stopLoading();
}

platform::Size DVADynamicHeightSearchBannerView::currentAdSize() const
{
    return m_adWebView->bounds().size;
}

void DVADynamicHeightSearchBannerView::loadRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    const auto* searchRequest = dynamic_cast<const DVADynamicHeightSearchRequest*>(&request);
    if (!searchRequest) {
        failLater("Unexpected request type while expecting a request of type: " +
                  std::string(DVADynamicHeightSearchRequest::kClassName));
        return;
    }
    if (searchRequest->childDirectedTreatment()) {
        failLater("Child directed treatment is not supported for request type: " +
                  searchRequest->className());
        return;
    }
    // Only a request that passes both checks changes the state; a rejected one leaves it as it
    // was. The URL takes the current ad unit ID, so that must be set first.
    m_adState = AdState::Loading;
    m_adWebView->loadRequest(
        platform::URLRequest(searchRequest->DSADynamicHeightSearchRequestURLWithAdUnitID(m_adUnitID)));
}

void DVADynamicHeightSearchBannerView::failLater(const std::string& message)
{
    DVALogger::sharedInstance().logPublicMessage(message);
    platform::WeakPtr<DVADynamicHeightSearchBannerView> weakThis(this);
    // The delegate hears of the failure only after loadRequest has returned, and not at all if
    // this view is gone by then.
    platform::DispatchQueue::main().async([weakThis, message] {
        if (weakThis && weakThis->delegate())
            weakThis->delegate()->bannerViewDidFailToReceiveAdWithError(
                *weakThis, DVARequestErrorWithDescription(kDVAErrorInvalidArgument, message));
    });
}

bool DVADynamicHeightSearchBannerView::webViewShouldStartLoadWithRequestNavigationType(
    DVAWebView&, const platform::URLRequest& request, platform::NavigationType navigationType)
{
    const auto& url = request.url();
    const auto& text = url.absoluteString();
    if (startsWith(text, "dmsg://adResized")) {
        adResized(url);
        return false;
    }
    if (startsWith(text, "dmsg://noAdLoaded")) {
        webViewDidFailLoadWithError(
            *m_adWebView, DVAErrorWithDomainCodeDescription(kDVAErrorDomain, 1, "No ads are available"));
        return false;
    }
    if (startsWith(text, "dmsg://scriptLoadFailed")) {
        webViewDidFailLoadWithError(
            *m_adWebView, DVAErrorWithDomainCodeDescription(kDVAErrorDomain, 2,
                                                            "Failed to load resources over the network"));
        return false;
    }
    if (startsWith(text, "dmsg://"))
        return false;
    // Taps on links go to the owner instead of loading inside the banner; any other navigation,
    // such as the initial page load, goes ahead.
    if (navigationType == platform::NavigationType::LinkClicked) {
        handleUserDidTapAdDestinationURL(url);
        return false;
    }
    return true;
}

void DVADynamicHeightSearchBannerView::adResized(const platform::URL& url)
{
    auto height = reportedHeight(DVAFirstQueryValueForName(url, "height"));
    if (!height)
        return;
    // Example: in Loading, a report of 120 announces the ad and sets height 120; a later 0 shrinks
    // it without another announcement, as the state is already AdShown.
    bool firstAd = *height > 0 && m_adState != AdState::AdShown;
    m_adState = AdState::AdShown;
    if (firstAd && delegate())
        delegate()->bannerViewDidReceiveAd(*this);
    updateInternalAdViewHeightAndNotifyDelegateWithHeight(*height);
}

void DVADynamicHeightSearchBannerView::updateInternalAdViewHeightAndNotifyDelegateWithHeight(double height)
{
    // Width is kept; the delegate gets the web view's size, and the banner's own frame is left for
    // the owner to change.
    m_adWebView->setFrame({0, 0, m_adWebView->frame().width(), height});
    if (delegate())
        delegate()->bannerViewDidUpdateDesiredContentSize(*this, currentAdSize());
}

void DVADynamicHeightSearchBannerView::webViewDidFailLoadWithError(DVAWebView&, const platform::Error& error)
{
    if (error.code() == kCancelledLoadErrorCode && !DVASettingsBool("use_cancelled_url_error", false))
        return;
    m_adState = AdState::Failed;
    updateInternalAdViewHeightAndNotifyDelegateWithHeight(0);
    if (delegate())
        delegate()->bannerViewDidFailToReceiveAdWithError(*this, error);
}

void DVADynamicHeightSearchBannerView::handleUserDidTapAdDestinationURL(const platform::URL& url)
{
    // The ad's "ai" value would gain a gesture signal here; this SDK has none to add, so the landing
    // page goes on as the page gave it.
    if (delegate())
        delegate()->bannerViewDidReceiveLandingPageURL(*this, url);
}

void DVADynamicHeightSearchBannerView::webViewRunJavaScriptAlertPanelWithTitleMessageCompletionHandler(
    DVAWebView&, const std::string&, const std::string&, std::function<void()> completion)
{
    // No alert is shown: the completion runs on the next turn of the main loop, so the page goes
    // on as if it were dismissed.
    platform::DispatchQueue::main().async(std::move(completion));
}

} // namespace ads
