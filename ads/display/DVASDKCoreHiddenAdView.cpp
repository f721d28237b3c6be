/*
 * Builds the zero-size hidden ad view from the SDK-core settings, with an optional engine factory
 * from the caller, and routes its delegate calls. The ad view reports to this object, which
 * forwards to the weakly held SDK-core events owner. The owner passes what it leaves undecided
 * back through the adViewDelegate methods to the plain page delegate. The destructor unhooks the
 * delegate before the ad view is destroyed.
 */
#include "ads/display/DVASDKCoreHiddenAdView.h"

#include "platform/runloop/MainThread.h"

namespace ads {

std::unique_ptr<DVASDKCoreHiddenAdView>
DVASDKCoreHiddenAdView::create(std::weak_ptr<DVASDKCoreAdViewEvents> events,
                               const DVASDKCoreAdViewMaker::PlatformWebViewFactory& factory,
                               const std::optional<std::string>& webViewClassKey)
{
    MAIN_THREAD_ONLY();
    DVAWebView::PlatformWebViewFactory platformFactory;
    // Without a caller factory, the platform factory stays empty and is passed on as is.
    if (factory) {
        // The caller's engine takes the scripts the configuration asks for as user scripts.
        platformFactory = [factory](const platform::WebViewConfiguration& configuration) {
            auto webView = factory();
            if (!webView)
                return webView;
            // The caller's factory takes no configuration, so the configuration's user scripts are
            // added to each web view after it is made.
            for (const auto& script : configuration.userScripts)
                webView->addUserScript(script);
            return webView;
        };
    }
    auto configuration =
        DVAWebViewConfiguration::fromSettingsNamed(DVAWebViewConfiguration::kSDKCoreSettingsName);
    // The class key is replaced only when one was given; otherwise the key from the settings
    // stays.
    if (webViewClassKey)
        configuration.setWebViewClassKey(webViewClassKey);
    // An empty frame gives the ad view zero size, as the tests expect.
    auto adView = DVAAdView::create({}, configuration, platformFactory);
    if (!adView)
        return nullptr;
    return std::unique_ptr<DVASDKCoreHiddenAdView>(
        new DVASDKCoreHiddenAdView(std::move(events), std::move(adView)));
}

DVASDKCoreHiddenAdView::DVASDKCoreHiddenAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events,
                                               std::unique_ptr<DVAAdView> adView)
    : m_events(std::move(events)), m_adView(std::move(adView)),
      m_adViewDelegate([this]() -> std::weak_ptr<DVACSI> {
          auto owner = m_events.lock();
          return owner ? owner->CSI() : nullptr;
      }())
{
    // The delegate is set only once every member is built.
    m_adView->setDelegate(this);
}

DVASDKCoreHiddenAdView::~DVASDKCoreHiddenAdView()
{
    // The ad view outlives this body, since members are destroyed after it, so clearing the
    // delegate keeps the ad view from calling back into a half-destroyed object.
    m_adView->setDelegate(nullptr);
}

void DVASDKCoreHiddenAdView::executeJavaScriptAsynchronouslyFromString(std::string script)
{
    m_adView->executeJavaScriptAsynchronouslyFromString(std::move(script));
}

bool DVASDKCoreHiddenAdView::adViewDelegateShouldStartLoadWithRequestNavigationType(
    const platform::URLRequest& request, platform::NavigationType type)
{
    // This is the path the events owner takes for navigations it leaves undecided.
    return m_adViewDelegate.adViewShouldStartLoadWithRequestNavigationType(*m_adView, request, type);
}

bool DVASDKCoreHiddenAdView::adViewShouldStartLoadWithRequestNavigationType(
    DVAAdView&, const platform::URLRequest& request, platform::NavigationType type)
{
    auto events = m_events.lock();
    // Once the events owner is gone, every navigation is refused.
    return events && events->SDKCoreAdViewShouldStartLoadWithRequestNavigationType(request, type);
}

void DVASDKCoreHiddenAdView::adViewDidFinishLoad(DVAAdView&)
{
    if (auto events = m_events.lock())
        events->SDKCoreAdViewDidFinishLoad();
}

void DVASDKCoreHiddenAdView::adViewDidFailLoadWithError(DVAAdView&, const platform::Error& error)
{
    if (auto events = m_events.lock())
        events->SDKCoreAdViewDidFailLoadWithError(error);
}

} // namespace ads
