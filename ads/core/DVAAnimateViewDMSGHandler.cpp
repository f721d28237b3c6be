/*
 * Runs page-requested animations of the native video's frame and of a store sheet shown inside the
 * ad. Decoded records get their starting frames in one pass and their final frames in a second
 * pass inside a timed animation, after which the page is told the request is done. The handler
 * holds the one sheet it shows, replaces it on each new store record and forgets it once it is
 * dismissed.
 */
#include "ads/core/DVAAnimateViewDMSGHandler.h"

#include "ads/core/DVAVideoPlayback.h"
#include "ads/foundation/DVAJSON.h"
#include "platform/ui/Animation.h"

#include <variant>

namespace ads {

namespace {

// The native video's box: the frame the ad view keeps for its layout, and the player view's, when the
// ad view has one.
void moveVideoToFrame(DVADMSGAdView& adView, const platform::Rect& frame)
{
    // The keep-current marker leaves both the kept frame and the player view as they are.
    if (frame == kDVAAnimationKeepCurrentFrame)
        return;
    adView.setCachedVideoPlayerFrame(frame);
    if (auto* playerView = adView.videoPlayerView())
        playerView->setFrame(frame);
}

} // namespace

const DVADMSGHandler::ActionTable* DVAAnimateViewDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"animateViews", method(&DVAAnimateViewDMSGHandler::adViewDidReceiveAnimateViewNotification)},
    };
    return &table;
}

void DVAAnimateViewDMSGHandler::adViewDidReceiveAnimateViewNotification(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    // Milliseconds clamped to the maximum, then turned to seconds: "250" gives 0.25.
    double duration =
        clampedNumberParameter(parameters, "animation_duration_ms", kMaximumAnimationDurationSeconds * 1000) /
        1000;
    auto requestID = stringParameter(parameters, "request_id");
    auto animations = stringParameter(parameters, "animations");
    if (!adView || !requestID || !animations)
        return;
    auto decoded = dva_decodedJSONObject(*animations);
    // Undecodable text, or JSON that is not an array, ends the message with nothing done.
    if (decoded.isError() || !decoded->asArray())
        return;
    auto records = DVAAnimationData::animationsDataFromAnimations(*decoded->asArray());
    if (records.empty())
        return;
    // Applied before the animation starts, so the starting frames jump into place and only the
    // final ones animate.
    prepareAdViewAnimations(*adView, records);
    // Both blocks reach the ad view weakly and skip their work once it is gone.
    platform::WeakPtr<DVADMSGAdView> weakAdView(adView);
    platform::Animation::animate(
        duration,
        [this, weakAdView, &records] {
            if (auto* liveAdView = weakAdView.get())
                performAdViewAnimations(*liveAdView, records);
        },
        [weakAdView, requestID = *requestID](bool) {
            auto* liveAdView = weakAdView.get();
            if (!liveAdView)
                return;
            // Whether animations are on is read when the animation ends, not when it was asked
            // for.
            liveAdView->postJSNotificationUserInfo(
                "animation",
                platform::Dictionary{{"action", "completed"},
                                     {"request_id", requestID},
                                     {"animation_enabled", platform::Animation::areAnimationsEnabled()}});
        });
}

void DVAAnimateViewDMSGHandler::prepareAdViewAnimations(DVADMSGAdView& adView,
                                                        const std::vector<DVAAnimationData::Record>& records)
{
    for (const auto& record : records) {
        if (const auto* video = std::get_if<DVAVideoAnimationData>(&record)) {
            moveVideoToFrame(adView, video->initialVideoFrame);
            continue;
        }
        // Any record that is not a video record is read as a store record.
        const auto& store = std::get<DVAStoreKitProductAnimationData>(record);
        // Rendered before its first resize, since a resize goes only to the sheet now held.
        renderStoreKitProductInlineWithAdViewAnimationData(adView, store);
        resizeRendererToFrame(store.initialStoreKitFrame);
    }
}

void DVAAnimateViewDMSGHandler::performAdViewAnimations(DVADMSGAdView& adView,
                                                        const std::vector<DVAAnimationData::Record>& records)
{
    for (const auto& record : records) {
        if (const auto* video = std::get_if<DVAVideoAnimationData>(&record))
            moveVideoToFrame(adView, video->finalVideoFrame);
        else
            resizeRendererToFrame(std::get<DVAStoreKitProductAnimationData>(record).finalStoreKitFrame);
    }
}

void DVAAnimateViewDMSGHandler::renderStoreKitProductInlineWithAdViewAnimationData(
    DVADMSGAdView& adView, const DVAStoreKitProductAnimationData& animationData)
{
    // The sheet shown goes first, and its page hears of it as of any dismissal. Its block may drop it.
    if (auto shown = m_inlineStoreKitProductRenderer)
        shown->dismiss();
    // With no registered maker, or when the maker declines the product, the field ends up null, so
    // the previous sheet is forgotten either way.
    auto maker = DVARegisteredStoreKitProductInlineRendererMaker();
    auto renderer =
        maker ? maker->makeRendererForProductIDAdView(animationData.productIdentifier, adView) : nullptr;
    // Stored before rendering: a sheet that cannot show runs its dismissal block during the render
    // call, and that block clears the field only while it still holds this renderer.
    m_inlineStoreKitProductRenderer = renderer;
    if (!renderer)
        return;
    platform::WeakPtr<DVAAnimateViewDMSGHandler> weakThis(this);
    platform::WeakPtr<DVADMSGAdView> weakAdView(&adView);
    // Held weakly so the block never keeps its own sheet alive; the block only compares it with
    // the field.
    std::weak_ptr<DVAStoreKitProductInlineRendering> weakRenderer = renderer;
    renderer->renderInViewDismissalCompletionBlock(
        adView, [weakThis, weakAdView, weakRenderer,
                 requestID = animationData.dismissalNotificationRequestIdentifier] {
            // A later sheet may have taken this one's place; only this one is forgotten.
            if (auto* handler = weakThis.get();
                handler && handler->m_inlineStoreKitProductRenderer == weakRenderer.lock())
                handler->m_inlineStoreKitProductRenderer = nullptr;
            auto* liveAdView = weakAdView.get();
            // A store record without its own request id gets no dismissal message.
            if (!liveAdView || !requestID)
                return;
            liveAdView->postJSNotificationUserInfo(
                "in_app_store", platform::Dictionary{{"request_id", *requestID}, {"action", "dismissed"}});
        });
}

void DVAAnimateViewDMSGHandler::resizeRendererToFrame(const platform::Rect& frame)
{
    // There is nothing to move without a sheet, and the marker keeps the sheet's current frame.
    if (m_inlineStoreKitProductRenderer && frame != kDVAAnimationKeepCurrentFrame)
        m_inlineStoreKitProductRenderer->resizeToFrame(frame);
}

} // namespace ads
