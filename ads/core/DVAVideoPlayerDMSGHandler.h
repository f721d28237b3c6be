#pragma once

// Carries "video", by its "action", to the ad view's native video player (create and position it, set
// its source, play, pause, seek, mute, rotate, show, hide, colour the background, turn a 360-degree
// view) and "precache" to the ad view's precache handler. A source that is a file must be the ad view's
// own precached file: the page names no other file the player may read. Main thread only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVAVideoPlayerDMSGHandler final : public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    static const ActionTable& subActionBlockDictionary();

    void adViewDidReceiveVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceivePrecacheAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveNewVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceivePositionVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveSetVideoSourceAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveLoadVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveLoadControlVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceivePlayVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceivePauseVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveSetVolumeAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveMutedVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveSeekToCurrentTimeAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveHideVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveShowVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveRotationVideoAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveBackgroundAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveTouchMoveAction(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
