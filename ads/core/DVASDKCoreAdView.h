#pragma once

// What the SDK-core web view needs of the display library: a hidden ad view to run the core page in,
// together with the plain ad-view delegate it leaves every navigation and load event to that it does
// not decide itself (dmsg messages no handler of its own takes go on to that delegate's handler
// list). The display library implements the maker and registers it at start-up; with none
// registered, the core page cannot load and counts as failed.
//
// DVASDKCoreAdViewEvents is the SDK-core web view's side: the hidden ad view asks and tells it first.
// The hidden ad view lives on the main thread and holds the SDK-core web view weakly.

#include "ads/core/DVADMSGAdView.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/telemetry/DVACSI.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/web/NavigationAction.h"
#include "platform/web/WebView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVASDKCoreAdViewEvents {
public:
    virtual ~DVASDKCoreAdViewEvents() = default;
    virtual bool SDKCoreAdViewShouldStartLoadWithRequestNavigationType(const platform::URLRequest&,
                                                                       platform::NavigationType) = 0;
    virtual void SDKCoreAdViewDidFinishLoad() = 0;
    virtual void SDKCoreAdViewDidFailLoadWithError(const platform::Error&) = 0;
    // The SDK-core web view's own CSI hub, where the page's "instrument" timings go.
    virtual std::shared_ptr<DVACSI> CSI() const = 0;
};

class DVASDKCoreAdView {
public:
    virtual ~DVASDKCoreAdView() = default;

    // The ad view as dmsg handlers are given it.
    virtual DVADMSGAdView& DMSGAdView() = 0;
    // The platform web view the page runs in.
    virtual platform::WebView& webView() = 0;
    virtual void loadRequest(const platform::URLRequest&) = 0;
    virtual void executeJavaScriptAsynchronouslyFromString(std::string script) = 0;
    // The page calls the function at `functionPath` with the arguments as JSON data.
    virtual void callScriptFunctionAsynchronously(const std::string& functionPath,
                                                  platform::Array arguments) = 0;
    // The current document's address; nothing before the first commit.
    virtual std::optional<platform::URL> URL() const = 0;

    // The plain ad-view delegate.
    virtual bool adViewDelegateShouldStartLoadWithRequestNavigationType(const platform::URLRequest&,
                                                                        platform::NavigationType) = 0;
    virtual void adViewDelegateDidFinishLoad() = 0;
    virtual void adViewDelegateDidFailLoadWithError(const platform::Error&) = 0;
};

class DVASDKCoreAdViewMaker {
public:
    // Makes the platform web view; the platform's choice when not set.
    using PlatformWebViewFactory = std::function<std::unique_ptr<platform::WebView>()>;

    virtual ~DVASDKCoreAdViewMaker() = default;
    // Main thread. Null when no web view can be made. A `webViewClassKey` replaces the one the
    // settings' configuration of SDK-core web views gives (the SDK-core web view experiment's arm).
    virtual std::unique_ptr<DVASDKCoreAdView>
    makeSDKCoreAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events, const PlatformWebViewFactory& factory,
                      const std::optional<std::string>& webViewClassKey) = 0;
};

inline void DVARegisterSDKCoreAdViewMaker(std::shared_ptr<DVASDKCoreAdViewMaker> maker)
{
    DVANeighbourRegistration<DVASDKCoreAdViewMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVASDKCoreAdViewMaker> DVARegisteredSDKCoreAdViewMaker()
{
    return DVANeighbourRegistration<DVASDKCoreAdViewMaker>::get();
}

} // namespace ads
