/*
 * Picks the engine for a configuration and holds the behaviour both engines share. The wrapper
 * keeps the platform web view as a subview sized to its bounds, and passes that view's events on
 * to the weakly held DVAWebViewDelegate; where no delegate is set, loads go ahead and script
 * dialogs finish at once. MRAID setup is a one-time step: loadMRAID adds the user scripts and
 * records the reference address, and from then on loadHTMLStringBaseURL points the HTML's
 * references to mraid.js at that address. HTML loaded before that step goes in unchanged.
 */
#include "ads/display/DVAWebView.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/display/DVAMRAIDPageScripts.h"
#include "ads/display/DVAUIKitWebView.h"
#include "ads/display/DVAWebKitWebView.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// The number within the SDK's version text, as MRAID creatives read it.
constexpr const char* kSDKVersionNumber = "7.31.0";

} // namespace

DVAWebViewClass DVAWebViewClassForConfiguration(const DVAWebViewConfiguration& configuration)
{
    // An absent class key is an empty optional, which compares unequal to "wk", so it selects the
    // older engine like any other key.
    return configuration.webViewClassKey() == DVAWebViewConfiguration::kWebKitClassKey
               ? DVAWebViewClass::WebKit
               : DVAWebViewClass::UIKit;
}

std::optional<std::string> DVAMRAIDEnvironmentScript()
{
    auto version = DVASettingsObject("dva:mraid:version");
    // An absent setting and an empty version string are treated the same: no environment script at
    // all.
    if (!version || version->stringValue().empty())
        return std::nullopt;
    platform::Dictionary environment{
        {"version", version->stringValue()}, {"sdk", "Doruva Mobile Ads"}, {"sdkVersion", kSDKVersionNumber}};
    // JSON text (U+2028 and U+2029 escaped) is a valid script literal, and with "</" written as "<\/"
    // no value can end the script element the older engine wraps it in.
    std::string json = platform::toJson(platform::Value(std::move(environment)));
    // Each replacement turns two characters into three, so the search resumes at position + 3,
    // past the added backslash. For example, "a</b" becomes "a<\/b" and the next search starts at
    // index 4.
    for (auto position = json.find("</"); position != std::string::npos;
         position = json.find("</", position + 3))
        json.replace(position, 2, "<\\/");
    // The getter evaluates a fresh object literal on every read, so a page that changes one
    // MRAID_ENV object does not change what the next read returns.
    return "Object.defineProperty(window,'MRAID_ENV',{get:function(){return " + json + ";}});";
}

std::unique_ptr<DVAWebView> DVAWebView::create(const platform::Rect& frame,
                                               const DVAWebViewConfiguration& configuration,
                                               const PlatformWebViewFactory& factory)
{
    MAIN_THREAD_ONLY();
    if (DVAWebViewClassForConfiguration(configuration) == DVAWebViewClass::WebKit)
        return DVAWebKitWebView::create(frame, configuration, factory);
    return DVAUIKitWebView::create(frame, configuration, factory);
}

DVAWebView::DVAWebView(const platform::Rect& frame, std::unique_ptr<platform::WebView> webView) : View(frame)
{
    // The frame is set before the view is added, so the page never lays out at any size other than
    // the wrapper's bounds.
    webView->setFrame(bounds());
    webView->setDelegate(this);
    // The subview tree owns the platform view. m_webView is a non-owning pointer that stays valid
    // as long as the subview is kept.
    m_webView = &addSubview(std::move(webView));
}

DVAWebView::~DVAWebView()
{
    // Clears the back pointer so the platform view cannot call into this object once it is
    // destroyed.
    m_webView->setDelegate(nullptr);
}

void DVAWebView::evaluateJavaScriptFromString(const std::string& script)
{
    m_webView->evaluateJavaScript(script);
}

void DVAWebView::callScriptFunction(const std::string& functionPath, const platform::Array& arguments)
{
    m_webView->callScriptFunction(functionPath, arguments);
}

void DVAWebView::loadHTMLStringBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL)
{
    // m_MRAIDURL is set only at the end of a successful loadMRAID, so m_MRAIDReferenceURL is
    // always filled whenever this branch runs.
    if (m_MRAIDURL)
        return m_webView->loadHTMLString(DVAHTMLStringByPointingMRAIDReferences(html, m_MRAIDReferenceURL),
                                         baseURL);
    m_webView->loadHTMLString(html, baseURL);
}

void DVAWebView::loadRequest(const platform::URLRequest& request)
{
    m_webView->loadRequest(request);
}

void DVAWebView::addUserScriptInjectionTime(platform::SharedString source,
                                            platform::UserScript::InjectionTime injectionTime)
{
    m_webView->addUserScript({std::move(source), injectionTime, platform::UserScript::Frames::MainFrameOnly});
}

void DVAWebView::loadMRAID()
{
    // Returns early once the scripts are in, so they are never added twice. A failed attempt
    // leaves m_MRAIDURL empty, which lets the next load try again.
    if (m_MRAIDURL)
        return;
    auto* delegate = m_MRAIDDelegate.get();
    auto mraidURL = delegate ? delegate->MRAIDJavaScriptURLStringForWebView(*this) : std::nullopt;
    if (!mraidURL || mraidURL->empty())
        return;
    using InjectionTime = platform::UserScript::InjectionTime;
    // The environment script is added before the implementation. An engine that splices the
    // environment into the HTML returns none here.
    if (auto environment = MRAIDEnvironmentUserScript())
        addUserScriptInjectionTime(*environment, InjectionTime::AtDocumentStart);
    // The implementation itself goes in first: neither engine lets the page's own load of mraid.js be
    // answered, so the page has `mraid` before any creative script runs. Its reference still loads a
    // script (the parser waits for it, and a creative may start from its load event): an empty one of
    // the page's own where the engine has them, else the implementation again, which the SDK answers.
    auto implementation = DVAMRAIDInterceptor::sharedInstance().implementationScriptForURLString(*mraidURL);
    if (implementation)
        addUserScriptInjectionTime(*implementation, InjectionTime::AtDocumentStart);
    // The empty data address is chosen only when the interceptor supplied an implementation and
    // the platform view loads data addresses. Otherwise the references keep the delegate's
    // address.
    m_MRAIDReferenceURL =
        implementation && m_webView->loadsDataAddresses() ? kEmptyMRAIDScriptAddress : *mraidURL;
    addUserScriptInjectionTime(DVAMRAIDReplacementScript(m_MRAIDReferenceURL),
                               InjectionTime::AtDocumentStart);
    // Set last, so that every early return above leaves isMRAIDLoaded false.
    m_MRAIDURL = std::move(mraidURL);
}

void DVAWebView::layoutSubviews()
{
    View::layoutSubviews();
    // Keeps the platform view matching the wrapper's bounds after each layout pass.
    m_webView->setFrame(bounds());
}

bool DVAWebView::askShouldStartLoad(const platform::URLRequest& request, platform::NavigationType type)
{
    auto* delegate = m_delegate.get();
    // With no delegate set, every navigation is allowed.
    return !delegate || delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, type);
}

bool DVAWebView::webViewShouldStartLoadWithRequest(platform::WebView&,
                                                   const platform::NavigationAction& action)
{
    return askShouldStartLoad(action.request, action.navigationType);
}

void DVAWebView::didStartLoad()
{
    if (auto* delegate = m_delegate.get())
        delegate->webViewDidStartLoad(*this);
}

void DVAWebView::didFinishLoad()
{
    // Clearing the stored size means the new page's first size report is always passed on, even
    // when it equals the old page's size.
    m_lastContentSize = {};
    invalidateIntrinsicContentSize();
    if (auto* delegate = m_delegate.get())
        delegate->webViewDidFinishLoad(*this);
}

void DVAWebView::didFailLoadWithError(const platform::Error& error)
{
    if (auto* delegate = m_delegate.get())
        delegate->webViewDidFailLoadWithError(*this, error);
}

void DVAWebView::webViewDidFinishLoad(platform::WebView&)
{
    didFinishLoad();
}

void DVAWebView::webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error)
{
    didFailLoadWithError(error);
}

void DVAWebView::webViewRunJavaScriptAlertPanel(platform::WebView&, const platform::ScriptDialog& dialog,
                                                std::function<void()> completion)
{
    auto* delegate = m_delegate.get();
    // With no delegate, each dialog completes at once so the page is not left waiting: the alert
    // simply continues, the confirm answers false and the text input answers none.
    if (!delegate)
        return completion();
    delegate->webViewRunJavaScriptAlertPanelWithTitleMessageCompletionHandler(
        *this, dialog.title, dialog.message, std::move(completion));
}

void DVAWebView::webViewRunJavaScriptConfirmPanel(platform::WebView&, const platform::ScriptDialog& dialog,
                                                  std::function<void(bool)> completion)
{
    auto* delegate = m_delegate.get();
    if (!delegate)
        return completion(false);
    delegate->webViewRunJavaScriptConfirmPanelWithTitleMessageCompletionHandler(
        *this, dialog.title, dialog.message, std::move(completion));
}

void DVAWebView::webViewRunJavaScriptTextInputPanel(
    platform::WebView&, const platform::ScriptDialog& dialog,
    std::function<void(std::optional<std::string>)> completion)
{
    auto* delegate = m_delegate.get();
    if (!delegate)
        return completion(std::nullopt);
    delegate->webViewRunJavaScriptTextInputPanelWithTitleDefaultTextPromptCompletionHandler(
        *this, dialog.title, dialog.defaultText, dialog.message, std::move(completion));
}

void DVAWebView::webViewProcessDidTerminate(platform::WebView&)
{
    if (auto* delegate = m_delegate.get())
        delegate->webViewProcessDidTerminate(*this);
}

void DVAWebView::webViewDidChangeContentSize(platform::WebView&, const platform::Size& size)
{
    // Repeated reports of the same size are dropped. For example, two reports of 320×50 in a row
    // reach the content-size delegate once and invalidate the intrinsic size once.
    if (size == m_lastContentSize)
        return;
    m_lastContentSize = size;
    if (auto* delegate = m_contentSizeDelegate.get())
        delegate->webViewDidChangeScrollViewContentSize(*this, size);
    invalidateIntrinsicContentSize();
}

void DVAWebView::webViewDidObserveResourceLoad(platform::WebView&, const platform::ResourceLoad& load)
{
    if (auto* delegate = m_delegate.get())
        delegate->webViewDidObserveResourceLoad(*this, load);
}

} // namespace ads
