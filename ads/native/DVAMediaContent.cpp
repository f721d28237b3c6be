/*
 * Loads a native ad's video into a web view owned by a private DVASlot and hands out the view to
 * show. Construction builds the slot, moves its ad view into m_adView and listens for the page's
 * script-ready notification. loadVideoWithCompletionHandler arms a time-out and has the slot fetch
 * the video support page. The notification sends the video description to the page's render
 * function, and the slot's finished or failed callback ends the load. m_completionHandler is the
 * one load in flight, and notifyVideoLoadCompletedWithError is the single exit that clears it,
 * cancels the time-out and answers on a later main-queue turn.
 */
#include "ads/native/DVAMediaContent.h"

#include "ads/display/DVAAdView.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/loading/DVAAdPreprocessor.h"
#include "ads/loading/DVAExtras.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/ImageView.h"

#include <chrono>
#include <cmath>

namespace ads {

namespace {

// The page's script posts this once it is ready; it is observed only for this content's ad view,
// so another ad's page does not trigger this content.
constexpr const char* kJavaScriptLoadedMessage = "jsLoaded";

} // namespace

// A configured URL counts only if it parses and has a scheme, so a bare path falls through to the
// support page's sibling; with neither, the result is nullopt and the load fails with error 11.
std::optional<platform::URL> DVAMediaContent::videoSupportURL()
{
    if (auto setting = DVASettingsObject("native_ad_video_support_url"); setting && setting->isString()) {
        if (auto url = platform::URL::parse(*setting->asString()); !url.isError() && !url->scheme().empty())
            return url.value();
    }
    auto supportPage = DVAAdPreprocessor::supportHTMLURL();
    return supportPage ? DVAURLOfSiblingFile(*supportPage, kVideoSupportPageFileName) : std::nullopt;
}

std::shared_ptr<DVAMediaContent> DVAMediaContent::initWithVideoDictionaryPlaceholderImageVideoOptions(
    std::optional<platform::Dictionary> configuration, std::shared_ptr<DVANativeAdImage> placeholderImage,
    std::optional<DVAVideoOptions> videoOptions)
{
    // PrivateTag is private, so outside code reaches the public constructor only through this
    // factory, which also makes the shared_ptr that enable_shared_from_this needs.
    return std::make_shared<DVAMediaContent>(PrivateTag{}, std::move(configuration),
                                             std::move(placeholderImage), videoOptions);
}

DVAMediaContent::DVAMediaContent(PrivateTag, std::optional<platform::Dictionary> configuration,
                                 std::shared_ptr<DVANativeAdImage> placeholderImage,
                                 std::optional<DVAVideoOptions> videoOptions)
    : m_configuration(std::move(configuration)), m_placeholderImage(std::move(placeholderImage)),
      m_videoOptions(videoOptions)
{
    MAIN_THREAD_ONLY();
    auto settings = DVASettingsObject("native_media_wv_config");
    // The slot's web view takes its settings from the "native_media_wv_config" dictionary when
    // set; a null dictionary leaves its defaults.
    m_slot = DVASlot::createWithWebViewSettings({}, settings ? settings->asDictionary() : nullptr);
    m_slot->setOwner(platform::WeakPtr<DVASlotOwner>(this));
    // Not reloadable: the video page loads once per content.
    m_slot->setReloadable(false);
    auto* adView = this->adView();
    // Without an ad view there is nothing to show or observe: m_adView stays empty and the
    // notification is never heard, so a load can only end by slot failure or time-out.
    if (!adView)
        return;
    adView->configureAsBannerAdView();
    // The ad view moves into m_adView so media views can place it and hand it back; adView() still
    // reaches it through the slot.
    m_adView.reset(m_slot->takeAdViewForPlacement());
    m_javaScriptLoadedObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kJavaScriptLoadedMessage, &adView->view(),
        [weakSelf = platform::WeakPtr<DVAMediaContent>(this)](const auto&) {
            if (auto* self = weakSelf.get())
                self->handleJavaScriptLoadedNotification();
        });
}

DVAMediaContent::~DVAMediaContent()
{
    // A pending time-out is cancelled so it does not fire after destruction.
    m_timeout.cancel();
    m_slot->finishViewabilityReporting();
}

DVAAdView* DVAMediaContent::adView() const
{
    auto* slotAdView = m_slot->adView();
    return slotAdView ? dynamic_cast<DVAAdView*>(&slotAdView->view()) : nullptr;
}

void DVAMediaContent::loadVideoWithCompletionHandler(Completion completion)
{
    MAIN_THREAD_ONLY();
    // A second load while one is pending does not replace the first: only the new caller gets
    // error 11, on a later main turn; an empty completion is simply dropped.
    if (m_completionHandler) {
        if (completion) {
            platform::DispatchQueue::main().async([completion = std::move(completion)] {
                completion(DVARequestErrorWithDescription(kDVAErrorInternalError,
                                                          "Video load request already in progress."));
            });
        }
        return;
    }
    // An empty completion leaves m_completionHandler empty, so the load still runs but nothing
    // answers, and a later load is not treated as in progress.
    m_completionHandler = std::move(completion);
    if (!m_configuration) {
        return notifyVideoLoadCompletedWithError(DVARequestErrorWithDescription(
            kDVAErrorInternalError, "Failed to load video. Empty video configuration."));
    }
    // Already loaded: the caller gets success at once and nothing is fetched again.
    if (m_hasLoaded)
        return notifyVideoLoadCompletedWithError(std::nullopt);
    double timeout = DVASettingsPositiveDouble("dvas:native_video_load_timeout", kDefaultLoadTimeoutSeconds);
    m_timeout.cancel();
    // The time-out is capped at one day before converting to milliseconds, so llround cannot
    // overflow; the default 10 s gives 10000 ms and the setting 2.5 gives 2500 ms. It is armed
    // before the URL lookup, whose failure cancels it again through the notify call.
    m_timeout = platform::RunLoop::main().performAfterDelay(
        std::chrono::milliseconds(std::llround(std::min(timeout, 86400.0) * 1000)),
        [weakSelf = platform::WeakPtr<DVAMediaContent>(this)] {
            auto* self = weakSelf.get();
            // A page that loaded in the meantime has already answered.
            if (!self || self->m_hasLoaded)
                return;
            self->notifyVideoLoadCompletedWithError(
                DVARequestErrorWithDescription(kDVAErrorTimeout, "Video load has timed out."));
        });
    auto pageURL = videoSupportURL();
    if (!pageURL) {
        return notifyVideoLoadCompletedWithError(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "No native video support page."));
    }
    auto extras = std::make_shared<DVAExtras>();
    // The page URL travels as the extra parameter "_requestUrl", and that is the URL the slot's
    // fetch goes to.
    extras->setAdditionalParameters({{"_requestUrl", DVAURLValue(*pageURL)}});
    DVARequest request;
    request.registerAdNetworkExtras(std::move(extras));
    m_slot->loadRequest(request);
}

void DVAMediaContent::notifyVideoLoadCompletedWithError(std::optional<platform::Error> error)
{
    // Clearing the handler first makes every later call a no-op, so a load answers once even when
    // a time-out and a slot callback both arrive.
    auto completion = std::exchange(m_completionHandler, nullptr);
    if (!completion)
        return;
    m_timeout.cancel();
    // The completion is dispatched rather than called, so a caller is never re-entered from inside
    // loadVideoWithCompletionHandler.
    platform::DispatchQueue::main().async(
        [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

void DVAMediaContent::handleJavaScriptLoadedNotification()
{
    auto* adView = this->adView();
    if (!adView || !m_configuration)
        return;
    // A description that JSON cannot carry ends the load with error 11, and the message includes
    // the description's text.
    if (!platform::isJsonSafe(platform::Value(*m_configuration))) {
        return notifyVideoLoadCompletedWithError(DVARequestErrorWithDescription(
            kDVAErrorInternalError, DVAFormat("Vast video response (%@) can't be JSON encoded.",
                                              {platform::Value(*m_configuration).description()})));
    }
    // The video's description reaches the page as JSON data, never as script text.
    adView->callScriptFunctionAsynchronously("doruva.zeva.nativeAds.renderVideo",
                                             {platform::Value(*m_configuration)});
}

platform::ViewSlot* DVAMediaContent::mediaView()
{
    MAIN_THREAD_ONLY();
    // After the load the ad view is shown; an empty m_adView means the slot gave none.
    if (m_hasLoaded) {
        if (!m_adView)
            return nullptr;
        // When the setting "dva:media_view_scrollview_disable" is true, scrolling is turned off in
        // the page's view.
        if (DVASettingsBool("dva:media_view_scrollview_disable", false))
            adView()->setScrollEnabled(false);
        return &m_adView;
    }
    // A placeholder whose image has not been fetched shows nothing.
    if (!m_placeholderImage || !m_placeholderImage->image())
        return nullptr;
    // The image view is built once, aspect-fit, and kept, so repeated calls return the same slot.
    if (!m_placeholderImageView) {
        auto imageView = std::make_unique<platform::ImageView>(m_placeholderImage->image());
        imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
        m_placeholderImageView.reset(std::move(imageView));
    }
    return &m_placeholderImageView;
}

std::shared_ptr<DVAVideoControlling> DVAMediaContent::videoController()
{
    auto* adView = this->adView();
    if (!m_hasLoaded || !adView || !adView->video())
        return nullptr;
    return adView->video()->publisherVideoController();
}

void DVAMediaContent::mediaViewDidMoveToWindow(platform::View* window)
{
    m_slot->ownerViewDidMoveToWindow(window);
}

std::optional<platform::Rect> DVAMediaContent::frameInInterface() const
{
    // Measures whichever view mediaView shows; with no view or no window the result is an empty
    // rect rather than nullopt.
    platform::View* shown = m_hasLoaded ? m_adView.get() : m_placeholderImageView.get();
    platform::View* window = shown ? shown->window() : nullptr;
    if (!window)
        return platform::Rect();
    // The bounds are converted to window coordinates, then to the interface-oriented screen rect.
    return DVAInterfaceOrientedScreenRect(shown->convertRectToView(shown->bounds(), window));
}

void DVAMediaContent::slotFinishedLoadingAdContent(DVASlot&)
{
    // This is set first because videoController returns null until m_hasLoaded is true.
    m_hasLoaded = true;
    // The publisher's video options are applied only when the page offers a video controller.
    if (auto controller = videoController(); controller && m_videoOptions)
        controller->setInitialStateWithVideoOptions(&*m_videoOptions);
    // A finish that comes after a time-out finds no handler and answers nobody, but the content
    // still counts as loaded.
    notifyVideoLoadCompletedWithError(std::nullopt);
    m_slot->MRAIDAdDidLoad();
    m_slot->startViewabilityReportingIfEnabled();
}

void DVAMediaContent::slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error)
{
    // Slot errors pass through unchanged as the load's result.
    notifyVideoLoadCompletedWithError(error);
}

void DVAMediaContent::slotDidLoadVideoWithSize(DVASlot&, const platform::Size& size)
{
    // The delegate is held weakly, and this size report is the only event it receives.
    if (auto* delegate = m_delegate.get())
        delegate->mediaContentDidLoadVideoWithSize(*this, size);
}

} // namespace ads
