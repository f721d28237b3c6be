#pragma once

// The protocols an ad view's delegate adopts. DVAAdViewEventDelegate hears the ad view's load,
// navigation, placement and size events (usually the dmsg dispatcher, DVAAdViewDelegate, or the
// SDK-core web view's hidden ad view). Its one required method is DVAAdViewWebProcessDelegate's, a
// protocol of its own because the dispatcher class implements it on its own account. Optional
// methods are virtuals whose default is what a delegate without them gets. Held weakly by the ad
// view; main thread only.

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/web/NavigationAction.h"

namespace platform {
class View;
}

namespace ads {

class DVAAdView;

class DVAAdViewWebProcessDelegate {
public:
    virtual ~DVAAdViewWebProcessDelegate() = default;
    virtual void adViewWebProcessDidTerminate(DVAAdView&) = 0;
};

class DVAAdViewEventDelegate : public DVAAdViewWebProcessDelegate {
public:
    virtual bool adViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                                platform::NavigationType)
    {
        return true;
    }
    virtual void adViewDidStartLoad(DVAAdView&) {}
    virtual void adViewDidFinishLoad(DVAAdView&) {}
    virtual void adViewDidFailLoadWithError(DVAAdView&, const platform::Error&) {}
    virtual void adViewDidMoveToPlacement(DVAAdView&, platform::View& /*placement*/) {}
    virtual void adViewContentSizeDidChange(DVAAdView&, const platform::Size&) {}
    virtual void adViewDidLoadVideoWithSize(DVAAdView&, const platform::Size&) {}
    // The ad's impression and clicks as the ad view recorded them.
    virtual void adViewDidRecordImpression(DVAAdView&) {}
    virtual void adViewDidRecordClick(DVAAdView&) {}
    // A click the ad's page reports before the user has confirmed it ("timestamp", "asset_id", "id").
    virtual void adViewDidReceiveUnconfirmedClickWithClickInfo(DVAAdView&, const platform::Dictionary&) {}
};

} // namespace ads
