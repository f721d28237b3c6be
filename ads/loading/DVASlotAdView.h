#pragma once

// What the slot needs of the ad view it renders into: show an ad, steer its page (scrolling, the
// controller it presents from, the debug dialog, the opener's auto-click protection, script events), read and
// reset the user's touch, and bind it to the slot through the ad-view delegate that turns its load events
// into slot events. The display library's ad view implements it, and the slot has one made through
// DVASlotDisplayMaker; with none, a slot cannot render.
//
// The ad view is a platform::View: the slot owns it until its owner places it in a view tree, then
// keeps it weakly. The ad view owns the delegate the slot binds it to. Main thread only.

#include "ads/core/DVADMSGAdView.h"
#include "ads/loading/DVAAd.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAutoClickProtection;
class DVALoggingHierarchyObject;
class DVASlot;

class DVASlotAdView {
public:
    // The same object as a view.
    virtual platform::View& view() = 0;
    virtual DVADMSGAdView& DMSGAdView() = 0;

    // Loads the ad's HTML into the page.
    virtual void setAd(std::shared_ptr<const DVAAd> ad) = 0;
    virtual void setScrollEnabled(bool enabled) = 0;
    // The controller the ad presents its screens from; held weakly.
    virtual void setViewController(platform::ViewController* viewController) = 0;
    virtual void setAdDebugDialogString(std::optional<std::string> text) = 0;
    // The ad's protection against navigations the user did not make, for the opener of the ad-view
    // delegate; null when the ad has none.
    virtual void setOpenerAutoClickProtection(std::shared_ptr<DVAAutoClickProtection> protection) = 0;
    // Whether the user has touched the ad since the last reset.
    virtual bool touched() const = 0;
    virtual void setTouched(bool touched) = 0;
    // Whether the ad's Viewability says it is on screen.
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // The size the ad's response asked for; zero when none.
    virtual platform::Size adResponseSize() const = 0;
    virtual void setAdResponseSize(platform::Size size) = 0;
    virtual void didMoveToPlacement(platform::View& placement) = 0;
    // Where the ad view sits on the main screen, as ad requests carry it ("ad_pos"); nothing while it is
    // in no window.
    virtual std::optional<platform::Dictionary> positionInMainScreen() = 0;
    // Pauses the native video under the page, when there is one.
    virtual void pauseVideo() {}

    // Script traffic to the page, in the order it is asked for.
    virtual void postJSNotificationUserInfo(const std::string& name,
                                            const std::optional<platform::Dictionary>& userInfo) = 0;
    virtual void dispatchSDKEventParameters(const std::string& name,
                                            const std::optional<platform::Dictionary>& parameters) = 0;
    virtual void executeJavaScriptAsynchronouslyFromString(std::string script) = 0;
    // Calls a function of the page later with its arguments handed over as JSON data: only the function
    // path, which our own code names, becomes script text, never a value from an ad.
    virtual void callScriptFunctionAsynchronously(const std::string& functionPath,
                                                  platform::Array arguments) = 0;

    // The delegate that binds the ad view to the slot (held weakly) and turns its load events into
    // slot events; the ad view owns it, and a new one replaces the old.
    virtual void useBannerAdViewDelegate(const std::shared_ptr<DVASlot>& slot) = 0;
    // For an ad an ad network serves as script: its load counts once it shows pixels, and a
    // navigation to its passback address fails the load.
    virtual void useAdNetworkJavaScriptAdViewDelegate(const std::shared_ptr<DVASlot>& slot,
                                                      std::optional<platform::URL> passbackURL) = 0;
    // The ad view tells nobody of its events any more.
    virtual void dropDelegate() = 0;
    // Its place in the logging hierarchy, under the slot; none for an ad view that logs nothing.
    virtual const DVALoggingHierarchyObject* loggingObject() const { return nullptr; }

protected:
    ~DVASlotAdView() = default;
};

// The slot's side of the ad view a view is; null for another kind of view.
inline DVASlotAdView* DVASlotAdViewOfView(platform::View& view)
{
    return dynamic_cast<DVASlotAdView*>(&view);
}

} // namespace ads
