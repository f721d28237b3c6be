/*
 * Builds the ad's web view: platformConfiguration adds the SDK's fixed user scripts to the
 * platform configuration according to the ad's configuration and one setting, and create makes the
 * platform view, through a factory when one is given, then registers its script message handlers.
 * The handlers hold the view weakly and are removed by name in the destructor. DMSG messages
 * become a should-start-load query that loads nothing, and the iframe handler reports a finished
 * load only for the sub-frame message. loadHTMLStringBaseURL and loadRequest each add the MRAID
 * and viewport scripts before handing the load to DVAWebView.
 */
#include "ads/display/DVAWebKitWebView.h"

#include "ads/core/DVANotification.h"
#include "ads/foundation/DVASettings.h"

namespace ads {

namespace {

using InjectionTime = platform::UserScript::InjectionTime;
using Frames = platform::UserScript::Frames;

// A page's sending frame is not known to the handler, so the message carries it: only a sub-frame's
// load counts as a finished load.
constexpr const char* kIframeLoadScript =
    "window.addEventListener('load', function(){window.webkit.messageHandlers.dva_iframe_did_load"
    ".postMessage(window === window.top ? 'main' : 'loaded');});";
// Must match the string the script posts from a sub-frame; the top frame's 'main' is ignored.
constexpr const char* kIframeLoadedMessage = "loaded";

constexpr const char* kDefaultTouchCalloutScript = "document.body.style.webkitTouchCallout='none';";

// Re-announces 'resize' and 'orientationchange' once the inner size settles: pages that measure on
// the first event often read the old size.
constexpr const char* kResizeScript = R"JS(
var DVAResizeNotificationInterval = null, DVAOrientationNotificationInterval = null;
var DVALastInnerHeight = window.innerHeight, DVALastInnerWidth = window.innerWidth;
var DVAResizeIntervalCounter = 0, DVAOrientationIntervalCounter = 0;
var DVALastOrientationInnerHeight = window.innerHeight, DVALastOrientationInnerWidth = window.innerWidth;
function DVAWatchSize(kind) {
  var isResize = kind === 'resize';
  if (isResize) {
    DVALastInnerWidth = window.innerWidth; DVALastInnerHeight = window.innerHeight;
    DVAResizeIntervalCounter = 0; clearInterval(DVAResizeNotificationInterval);
  } else {
    DVALastOrientationInnerWidth = window.innerWidth; DVALastOrientationInnerHeight = window.innerHeight;
    DVAOrientationIntervalCounter = 0; clearInterval(DVAOrientationNotificationInterval);
  }
  var interval = setInterval(function() {
    var ticks = isResize ? ++DVAResizeIntervalCounter : ++DVAOrientationIntervalCounter;
    var width = isResize ? DVALastInnerWidth : DVALastOrientationInnerWidth;
    var height = isResize ? DVALastInnerHeight : DVALastOrientationInnerHeight;
    var changed = window.innerWidth !== width || window.innerHeight !== height;
    if (ticks > 10 || changed) clearInterval(interval);
    if (changed) window.dispatchEvent(new Event(kind));
  }, 50);
  if (isResize) DVAResizeNotificationInterval = interval; else DVAOrientationNotificationInterval = interval;
}
window.addEventListener('resize', function(event) { if (event.isTrusted !== false) DVAWatchSize('resize'); });
window.addEventListener('orientationchange', function(event) {
  if (event.isTrusted !== false) DVAWatchSize('orientationchange');
});
setTimeout(function() {
  if (window.innerWidth !== DVALastInnerWidth || window.innerHeight !== DVALastInnerHeight)
    window.dispatchEvent(new Event('resize'));
}, 50);
)JS";

// Sets the page's viewport meta tag to a fixed scale of 1 with no user zoom, creating the tag, and
// the head if the page has none, when missing.
constexpr const char* kViewportScript = R"JS((function() {
  var content = 'initial-scale=1,minimum-scale=1,maximum-scale=1,user-scalable=no,viewport-fit=cover';
  var meta = document.querySelector('meta[name=viewport]');
  if (!meta) {
    var head = document.head || document.getElementsByTagName('head')[0];
    if (!head) { head = document.createElement('head'); document.documentElement.insertBefore(head, document.documentElement.firstChild); }
    meta = document.createElement('meta');
    meta.setAttribute('name', 'viewport');
    head.appendChild(meta);
  }
  meta.setAttribute('content', content);
})();)JS";

// The iframe script goes in at document start so its load listener exists before any load fires;
// the touch-callout script reads document.body, so it waits for document end.
platform::WebViewConfiguration platformConfiguration(const DVAWebViewConfiguration& configuration)
{
    auto platformConfiguration = configuration.platformConfiguration();
    auto& scripts = platformConfiguration.userScripts;
    if (configuration.loadOnIframeScriptEnabled())
        scripts.push_back({kIframeLoadScript, InjectionTime::AtDocumentStart, Frames::AllFrames});
    // The core page may switch the touch-callout script off ("0"), but the script that runs is always
    // the SDK's own: no script text or address the core page sends runs in an ad's page.
    auto touchCallout = DVASettingsObject("wk_touch_callout_script");
    // A missing setting, or any value other than "0", keeps the script.
    if (!touchCallout || touchCallout->stringValue() != "0")
        scripts.push_back({kDefaultTouchCalloutScript, InjectionTime::AtDocumentEnd, Frames::AllFrames});
    if (configuration.resizeScriptEnabled())
        scripts.push_back({kResizeScript, InjectionTime::AtDocumentEnd, Frames::AllFrames});
    return platformConfiguration;
}

} // namespace

std::unique_ptr<DVAWebKitWebView> DVAWebKitWebView::create(const platform::Rect& frame,
                                                           const DVAWebViewConfiguration& configuration,
                                                           const PlatformWebViewFactory& factory)
{
    auto platformConfig = platformConfiguration(configuration);
    // A null view from the factory or the platform makes create return null.
    auto webView = factory ? factory(platformConfig) : platform::WebView::create(platformConfig);
    if (!webView)
        return nullptr;
    std::unique_ptr<DVAWebKitWebView> view(
        new DVAWebKitWebView(frame, std::move(webView), configuration.scalesPageToFit()));
    // Registered after construction, since the handlers capture a weak pointer to the finished
    // object.
    view->registerScriptMessageHandlers(configuration);
    return view;
}

DVAWebKitWebView::DVAWebKitWebView(const platform::Rect& frame, std::unique_ptr<platform::WebView> webView,
                                   bool scalesPageToFit)
    : DVAWebView(frame, std::move(webView)), m_scalesPageToFit(scalesPageToFit)
{
}

DVAWebKitWebView::~DVAWebKitWebView()
{
    webView().removeScriptMessageHandler(kIframeDidLoadScriptMessageHandlerName);
    webView().removeScriptMessageHandler(kDMSGScriptMessageHandlerName);
}

void DVAWebKitWebView::registerScriptMessageHandlers(const DVAWebViewConfiguration& configuration)
{
    // A message that arrives after this view is gone does nothing.
    platform::WeakPtr<DVAWebKitWebView> weakThis(this);
    if (configuration.DMSGScriptHandlerEnabled()) {
        webView().addScriptMessageHandler(kDMSGScriptMessageHandlerName,
                                          [weakThis](const platform::ScriptMessage& message) {
                                              if (weakThis)
                                                  weakThis->didReceiveDMSGScriptMessage(message.body);
                                          });
    }
    if (configuration.loadOnIframeScriptEnabled()) {
        webView().addScriptMessageHandler(kIframeDidLoadScriptMessageHandlerName,
                                          [weakThis](const platform::ScriptMessage& message) {
                                              const auto* text = message.body.asString();
                                              // A non-string body, or the top frame's message, is
                                              // ignored.
                                              if (weakThis && text && *text == kIframeLoadedMessage)
                                                  weakThis->didFinishLoad();
                                          });
    }
}

void DVAWebKitWebView::didReceiveDMSGScriptMessage(const platform::Value& body)
{
    const auto* text = body.asString();
    // A non-string body is ignored.
    if (!text)
        return;
    auto url = platform::URL::parse(*text);
    // Only dmsg text is a message. Any other address posted here is no navigation, and must not be
    // taken for one (the SDK-core web view would wait for a load of its page that never comes).
    if (url.isError() || !DVANotification::isNotificationURL(*url))
        return;
    platform::URLRequest request(url.releaseValue());
    request.setMainDocumentURL(URL());
    // Whatever the answer, nothing loads.
    (void)askShouldStartLoad(request, platform::NavigationType::Other);
}

std::optional<std::string> DVAWebKitWebView::MRAIDEnvironmentUserScript() const
{
    return DVAMRAIDEnvironmentScript();
}

void DVAWebKitWebView::loadViewport()
{
    if (m_isViewportLoaded)
        return;
    // Set before the scalesPageToFit check, so the script is added at most once and never for a
    // view that scales its page to fit, even on later loads.
    m_isViewportLoaded = true;
    if (m_scalesPageToFit)
        return;
    // The SDK's own viewport script, whatever the core page's "wv_viewport_script" says: no script the
    // core page sends runs in an ad's page.
    addUserScriptInjectionTime(kViewportScript, InjectionTime::AtDocumentEnd);
}

void DVAWebKitWebView::loadUserScripts()
{
    // Runs before every load, so the scripts are in place when the page starts; loadViewport's
    // flag stops repeats from adding its script again.
    loadMRAID();
    loadViewport();
}

void DVAWebKitWebView::loadHTMLStringBaseURL(const std::string& html,
                                             const std::optional<platform::URL>& baseURL)
{
    loadUserScripts();
    DVAWebView::loadHTMLStringBaseURL(html, baseURL);
}

void DVAWebKitWebView::loadRequest(const platform::URLRequest& request)
{
    loadUserScripts();
    DVAWebView::loadRequest(request);
}

void DVAWebKitWebView::webViewDidCommitLoad(platform::WebView&)
{
    // A committed load is reported as the start of the load.
    didStartLoad();
}

} // namespace ads
