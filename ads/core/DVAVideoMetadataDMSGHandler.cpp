/*
 * Writes a page's "videoMeta" message into the ad view's video controller. The controller is first
 * marked as having video content, then each value the message carries is passed on. A value that
 * is absent leaves the controller's earlier state untouched.
 */
#include "ads/core/DVAVideoMetadataDMSGHandler.h"

#include "ads/core/DVAVideoPlayback.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVAVideoMetadataDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"videoMeta", method(&DVAVideoMetadataDMSGHandler::adViewDidReceiveVideoMetadataAction)},
    };
    return &table;
}

void DVAVideoMetadataDMSGHandler::adViewDidReceiveVideoMetadataAction(DVADMSGAdView* adView,
                                                                      const platform::Dictionary& parameters)
{
    // With no ad view or no controller, nothing is written, not even the has-content flag.
    auto* controller = adView ? adView->videoController() : nullptr;
    if (!controller)
        return;
    controller->setHasVideoContent(true);
    if (auto duration = numberParameter(parameters, "duration"))
        controller->setVideoDuration(static_cast<float>(*duration));
    if (auto time = numberParameter(parameters, "currentTime"))
        controller->setCurrentPlaybackTime(static_cast<float>(*time));
    if (auto state = stringParameter(parameters, "playbackState"))
        controller->setVideoPlaybackState(platform::Value(*state).integerValue());
    if (auto muted = boolParameter(parameters, "muted"))
        controller->setVideoMuted(*muted);
    if (auto aspectRatio = numberParameter(parameters, "aspectRatio"))
        controller->setAspectRatio(*aspectRatio);
    if (auto allowed = boolParameter(parameters, "customControlsAllowed"))
        controller->setCustomControlsEnabled(*allowed);
    if (auto allowed = boolParameter(parameters, "clickToExpandAllowed"))
        controller->setClickToExpandEnabled(*allowed);
}

} // namespace ads
