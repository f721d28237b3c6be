#pragma once

// The ad view a dmsg message came from, as the message handlers reach it. The display library's ad
// view implements it; handlers hold it weakly, since a held message may outlive its view. Every
// method's default is what a view without that ability does (the SDK-core page's hidden view has
// none of them). Main thread only.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Color;
class ViewController;
} // namespace platform

namespace ads {

class DVADMSGVideoController;
class DVAPrecacheDMSGHandler;
class DVARewardBasedVideoAdDMSGHandlerDelegate;
class DVAResourceCache;
class DVAVideoConfiguration;
class DVADMSGVideoPlayer;
class DVADMSGVideoPlayerView;

// The ad view's Viewability reporter, as the Viewability messages start and stop it.
class DVADMSGViewabilityReporting {
public:
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool reporting() const = 0;

protected:
    ~DVADMSGViewabilityReporting() = default;
};

class DVADMSGAdView : public platform::Weakable {
public:
    // The controller that shows the ad; null while it has none.
    virtual platform::ViewController* viewController() const { return nullptr; }
    // Whether the ad view sits in its placement on screen.
    virtual bool attachedToPlacement() const { return false; }
    // Calls the page's message function with the name and the parameters as JSON arguments.
    virtual void postJSNotificationUserInfo(const std::string& /*name*/,
                                            const std::optional<platform::Dictionary>& /*userInfo*/)
    {
    }
    virtual DVADMSGViewabilityReporting* viewabilityReporter() { return nullptr; }
    // What notifications about the ad view carry as their sending object.
    virtual const void* notificationObject() const { return this; }
    // Tells the ad view's delegate, when it listens, of a click the user has yet to confirm.
    virtual void didReceiveUnconfirmedClickWithClickInfo(const platform::Dictionary& /*clickInfo*/) {}
    // Tell the ad view's delegate, when it listens, that the page counted the ad's impression or a click.
    virtual void didRecordImpression() {}
    virtual void didRecordClick() {}
    // Who hears the page's rewarded-video events; null when nobody listens.
    virtual DVARewardBasedVideoAdDMSGHandlerDelegate* rewardBasedVideoAdDMSGHandlerDelegate() const
    {
        return nullptr;
    }

    // The native video player the page drives, and what belongs to it; the video library provides them.
    virtual DVADMSGVideoPlayer* videoPlayer() { return nullptr; }
    virtual DVADMSGVideoPlayerView* videoPlayerView() { return nullptr; }
    virtual DVADMSGVideoController* videoController() { return nullptr; }
    virtual DVAPrecacheDMSGHandler* precacheDMSGHandler() { return nullptr; }
    virtual std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const { return nullptr; }
    virtual void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration>) {}
    virtual void setSpherical(bool) {}
    // A player for the URL (an empty one without), reading through the cache when one is given.
    virtual void setUpVideoPlayerWithURLResourceCacheConfiguration(const std::optional<platform::URL>&,
                                                                   std::shared_ptr<DVAResourceCache>,
                                                                   std::shared_ptr<DVAVideoConfiguration>)
    {
    }
    // Keeps the player's frame for the next layout, and asks for one.
    virtual void setCachedVideoPlayerFrame(const platform::Rect&) {}
    virtual void hideVideo() {}
    virtual void showVideo() {}
    virtual void rotateVideoToDegrees(double) {}
    virtual void optimizeVideoPlayback() {}
    virtual void setLayerBackgroundColor(const platform::Color&) {}

protected:
    ~DVADMSGAdView() override = default;
};

} // namespace ads
