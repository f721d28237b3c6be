/*
 * Lets the page in a slot's ad view show an HTML overlay in a second ad view and exchange messages
 * with it. Every request arrives as a notification whose sender is the slot's ad view or the
 * overlay's ad view, through tokens that observe() stores, so clearing a token vector stops
 * hearing that view. The overlay ad view is made on first use by a load or a message, and it is
 * dropped when the ad view changes. This view is the overlay's event delegate and passes each
 * event to a dmsg delegate that lives exactly as long as the overlay. The parameters of a load are
 * kept until that load finishes, fails or its web process ends; a finish turns the "id" into the
 * overlay identifier and tells the slot page "htmlLoaded".
 */
#include "ads/native/DVAOverlayView.h"

#include "ads/display/DVAOpener.h"
#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAViewConstraints.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// Each name is used in both directions: a notification heard from one page is posted under the
// other name as a JS notification to the other page.
constexpr const char* kSendMessageToNativeJs = "sendMessageToNativeJs";
constexpr const char* kSendMessageToSdk = "sendMessageToSdk";

} // namespace

DVAOverlayView::DVAOverlayView(const platform::Rect& frame) : platform::View(frame)
{
    // Stays hidden until a "showOverlay" message arrives.
    setHidden(true);
}

DVAOverlayView::~DVAOverlayView()
{
    // Dropping these tokens first means no slot message can reach a view that is being destroyed;
    // removeOverlayWebView then detaches this view as the overlay's delegate.
    m_adViewObservers.clear();
    removeOverlayWebView();
}

// Each token lives in the given vector, so clearing that vector ends the subscription; the handler
// is a member pointer called on this view.
void DVAOverlayView::observe(std::vector<std::unique_ptr<platform::ObserverToken>>& tokens,
                             const DVAAdView& sender, const char* name, Handler handler)
{
    // The ad view's dmsg delegate posts the messages with the ad view, as a view, as their sender.
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, static_cast<const platform::View*>(&sender),
        [weakSelf = platform::WeakPtr<DVAOverlayView>(this),
         handler](const platform::Notification& notification) {
            // The weak pointer turns a notification that arrives after this view is gone into a
            // no-op.
            if (auto* self = weakSelf.get())
                (self->*handler)(notification.userInfo);
        }));
}

void DVAOverlayView::setAdView(DVAAdView* adView)
{
    MAIN_THREAD_ONLY();
    // The same ad view keeps the overlay page and the current visibility.
    if (adView == m_adView.get())
        return;
    // The old overlay page, its visibility and its observers are all dropped before the new ad
    // view is heard, so the old ad view's messages no longer reach this view.
    removeOverlayWebView();
    setHidden(true);
    m_adViewObservers.clear();
    m_adView = adView;
    // A null ad view leaves this view detached, hidden and observing nothing.
    if (!adView)
        return;
    observe(m_adViewObservers, *adView, "loadHtml", &DVAOverlayView::handleLoadHtml);
    observe(m_adViewObservers, *adView, "showOverlay", &DVAOverlayView::handleShowOverlay);
    observe(m_adViewObservers, *adView, "hideOverlay", &DVAOverlayView::handleHideOverlay);
    observe(m_adViewObservers, *adView, kSendMessageToNativeJs, &DVAOverlayView::handleMessageToOverlay);
}

void DVAOverlayView::addOverlayWebView()
{
    removeOverlayWebView();
    // The overlay web view takes its configuration from this settings dictionary when one exists.
    auto settings = DVASettingsObject("native_overlay_wv_config");
    auto overlay =
        DVAAdView::create({}, DVAWebViewConfiguration(settings ? settings->asDictionary() : nullptr));
    // If creation fails, m_overlayView stays null, and callers check it again after this call.
    if (!overlay)
        return;
    // A new dmsg delegate is made for each overlay, and the event-delegate methods below pass
    // events on to it.
    m_adViewDelegate = std::make_unique<DVAAdViewDelegate>(DVAMakeOpener());
    overlay->setDelegate(platform::WeakPtr<DVAAdViewEventDelegate>(this));
    overlay->configureAsBannerAdView();
    overlay->setHidden(false);
    // addSubview takes ownership; m_overlayView only holds a weak pointer to the subview.
    auto& added = addSubview(std::move(overlay));
    DVAConstrainViewToFillSuperview(&added);
    m_overlayView = &added;
    // The overlay page can hide this view itself, and its messages go on to the slot page.
    observe(m_overlayObservers, added, "hideOverlay", &DVAOverlayView::handleHideOverlay);
    observe(m_overlayObservers, added, kSendMessageToSdk, &DVAOverlayView::handleMessageFromOverlay);
}

void DVAOverlayView::removeOverlayWebView()
{
    // Overlay observers are cleared even when no overlay exists.
    m_overlayObservers.clear();
    auto* overlay = m_overlayView.get();
    if (!overlay)
        return;
    // Clearing the delegate first means no later load event from this overlay reaches this view.
    overlay->setDelegate(nullptr);
    m_overlayView = nullptr;
    overlay->removeFromSuperview();
    m_adViewDelegate.reset();
}

void DVAOverlayView::handleLoadHtml(const platform::Dictionary& parameters)
{
    const std::string* html = parameters.getString("overlayHtml");
    const std::string* baseURLText = parameters.getString("baseUrl");
    // A missing baseUrl means about:blank; a baseUrl that does not parse cancels the whole load.
    auto baseURL = platform::URL::parse(baseURLText ? *baseURLText : "about:blank");
    // Without overlayHtml no overlay web view is made.
    if (!html || baseURL.isError())
        return;
    if (!m_overlayView)
        addOverlayWebView();
    auto* overlay = m_overlayView.get();
    if (!overlay)
        return;
    // The ad view gives any base address but an http(s) one about:blank.
    overlay->loadHTMLStringBaseURL(*html, baseURL.value());
    // Kept so that adViewDidFinishLoad can adopt this load's "id"; a later load replaces it.
    m_loadOverlayUserInfo = parameters;
}

void DVAOverlayView::handleShowOverlay(const platform::Dictionary&)
{
    setHidden(false);
}

void DVAOverlayView::handleHideOverlay(const platform::Dictionary&)
{
    setHidden(true);
}

void DVAOverlayView::handleMessageToOverlay(const platform::Dictionary& parameters)
{
    // A message can come before any page loads, so it also makes the overlay web view.
    if (!m_overlayView)
        addOverlayWebView();
    if (auto* overlay = m_overlayView.get())
        overlay->postJSNotificationUserInfo(kSendMessageToSdk, parameters);
}

void DVAOverlayView::handleMessageFromOverlay(const platform::Dictionary& parameters)
{
    // The message is copied so an "id" can be added: {"event":"tap"} with identifier "overlay-4"
    // becomes {"event":"tap","id":"overlay-4"}, while a message that has its own id keeps it.
    platform::Dictionary message = parameters;
    if (!message.contains("id") && m_overlayIdentifier)
        message.set("id", *m_overlayIdentifier);
    // If the slot's ad view is gone, the message is dropped.
    if (auto* adView = m_adView.get())
        adView->postJSNotificationUserInfo(kSendMessageToNativeJs, message);
}

bool DVAOverlayView::adViewShouldStartLoadWithRequestNavigationType(DVAAdView& adView,
                                                                    const platform::URLRequest& request,
                                                                    platform::NavigationType type)
{
    // With no dmsg delegate every load is allowed; otherwise the delegate decides.
    return !m_adViewDelegate ||
           m_adViewDelegate->adViewShouldStartLoadWithRequestNavigationType(adView, request, type);
}

void DVAOverlayView::adViewDidStartLoad(DVAAdView& adView)
{
    if (m_adViewDelegate)
        m_adViewDelegate->adViewDidStartLoad(adView);
}

void DVAOverlayView::adViewDidFinishLoad(DVAAdView& adView)
{
    if (m_adViewDelegate)
        m_adViewDelegate->adViewDidFinishLoad(adView);
    // Only the first finish after handleLoadHtml reports htmlLoaded, because the stored parameters
    // are cleared below.
    if (!m_loadOverlayUserInfo)
        return;
    const platform::Value* identifier = m_loadOverlayUserInfo->get("id");
    // A missing or null "id" clears the identifier; any other value becomes its string form.
    m_overlayIdentifier =
        identifier && !identifier->isNull() ? std::optional(identifier->stringValue()) : std::nullopt;
    m_loadOverlayUserInfo.reset();
    platform::Dictionary message{{"messageType", "htmlLoaded"}};
    if (m_overlayIdentifier)
        message.set("id", *m_overlayIdentifier);
    if (auto* slotAdView = m_adView.get())
        slotAdView->postJSNotificationUserInfo(kSendMessageToNativeJs, message);
}

void DVAOverlayView::adViewDidFailLoadWithError(DVAAdView& adView, const platform::Error& error)
{
    if (m_adViewDelegate)
        m_adViewDelegate->adViewDidFailLoadWithError(adView, error);
    // After a failed load the identifier is forgotten, so later overlay messages carry no id.
    m_overlayIdentifier.reset();
    m_loadOverlayUserInfo.reset();
}

void DVAOverlayView::adViewWebProcessDidTerminate(DVAAdView& adView)
{
    if (m_adViewDelegate)
        m_adViewDelegate->adViewWebProcessDidTerminate(adView);
    // A terminated web process clears the same state as a failed load.
    m_overlayIdentifier.reset();
    m_loadOverlayUserInfo.reset();
}

} // namespace ads
