/*
 * Each record is a public vector of strings that a test reads and compares whole, and each answer
 * is a public field the test sets before the call. By default the ad view is attached and has a
 * reporter, the slot is placed and not an interstitial, and the ad counts as touched. The opener
 * double writes into a vector its caller owns. The ad view double writes JSON after the
 * notification's name, so a test can parse the payload back. The slot, ad view and controller are
 * answered from weak pointers, which answer null until set.
 */
#pragma once

// Test doubles of what the dmsg handlers reach: a slot, an opener, an ad view and the click tracking,
// which record every call as one line of text, in order ("setReloadable 0", "app https://...",
// "post openableURLs {...}"), and answer the handlers' questions from plain fields. The slot and
// opener doubles are templates over their interface so that the display library's doubles share
// them. Test support (ads_core_testsupport); main thread only.

#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVADMSGAdView.h"
#include "ads/core/DVADMSGOpener.h"
#include "ads/core/DVADMSGSlot.h"
#include "ads/core/DVADMSGViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ads {

template<typename Interface = DVADMSGSlot>
class DVARecordingDMSGSlot : public platform::Weakable, public Interface {
public:
    // Clicks are counted rather than recorded as lines.
    void adWasClicked() override { ++clicks; }
    platform::URL gestureClickURLWithURL(const platform::URL& url) override
    {
        return platform::URL::parse("https://click.example.test/aclk?adurl=" + url.absoluteString())
            .releaseValue();
    }
    void setReloadable(bool reloadable) override
    {
        calls.push_back(std::string("setReloadable ") + (reloadable ? "1" : "0"));
    }
    void deactivateReloadTimer() override { calls.push_back("deactivateReloadTimer"); }
    void scheduleAdReloadTimer() override { calls.push_back("scheduleAdReloadTimer"); }
    bool hasPlacement() const override { return placed; }
    // Compares addresses; with ownAdView left null, no ad view counts as the slot's.
    bool isSlotAdView(const DVADMSGAdView& adView) const override { return &adView == ownAdView; }
    bool isInterstitial() const override { return interstitial; }
    void MRAIDAdDidLoad() override { calls.push_back("MRAIDAdDidLoad"); }
    void handleErrorAction(const std::string& message, const std::string& action) override
    {
        calls.push_back("error " + action + ": " + message);
    }
    void unloadAdView(DVADMSGAdView&) override { calls.push_back("unloadAdView"); }
    void slotDidChangeAdMetadataWithInfo(const std::string& name, const std::string& info) override
    {
        calls.push_back("adMetadata " + name + " " + info);
    }
    void slotDidReceiveAppEventWithInfo(const std::string& name,
                                        const std::optional<std::string>& info) override
    {
        // An absent info is written as "(none)", e.g. "appEvent name (none)".
        calls.push_back("appEvent " + name + " " + info.value_or("(none)"));
    }

    std::vector<std::string> calls;
    int clicks{0};
    bool placed{true};
    bool interstitial{false};
    const DVADMSGAdView* ownAdView{nullptr};
};

// Records each opening that passed the opener's rules as "<what> <arguments>" ("app https://...",
// "browser https://... 30").
template<typename Interface> class DVARecordingDMSGOpenerOf : public Interface {
public:
    // Holds a reference, so the vector must outlive the opener.
    explicit DVARecordingDMSGOpenerOf(std::vector<std::string>& opened) : m_opened(opened) {}

protected:
    // Each override records one line and opens nothing.
    void performOpenApp(const platform::URL& url) override { record("app " + url.absoluteString()); }
    void performOpenAppLinkWithEventID(const platform::URL& url, const std::string& eventID) override
    {
        record("appLink " + url.absoluteString() + " " + eventID);
    }
    void performOpenBrowserToURLSupportedOrientations(const platform::URL& url, unsigned mask) override
    {
        record("browser " + url.absoluteString() + " " + std::to_string(mask));
    }
    void performOpenSafariViewControllerToURLSupportedOrientations(const platform::URL& url,
                                                                   unsigned mask) override
    {
        record("safari " + url.absoluteString() + " " + std::to_string(mask));
    }
    void performOpenInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
        const std::optional<std::string>& productID, const std::optional<platform::URL>& fallbackURL,
        bool shouldWaitForFetch) override
    {
        // Absent values are written as "-", e.g. "inAppStore 123 - 1".
        record("inAppStore " + productID.value_or("-") + " " +
               (fallbackURL ? fallbackURL->absoluteString() : "-") + " " + flag(shouldWaitForFetch));
    }
    void performFetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                                      const std::optional<std::string>& requestID) override
    {
        record("fetchInAppStore " + productID.value_or("-") + " " + requestID.value_or("-"));
    }
    void performOpenWebAppSupportedOrientationsUsingCustomClose(const platform::URL& url, unsigned mask,
                                                                bool customClose) override
    {
        record("webApp " + url.absoluteString() + " " + std::to_string(mask) + " " + flag(customClose));
    }
    void performOpenWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
        const std::string& html, const std::optional<platform::URL>& baseURL, unsigned mask,
        bool customClose) override
    {
        record("webAppHTML " + html + " " + (baseURL ? baseURL->absoluteString() : "-") + " " +
               std::to_string(mask) + " " + flag(customClose));
    }
    void performExpandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned mask,
                                                                        bool customClose) override
    {
        record("expand " + std::to_string(mask) + " " + flag(customClose));
    }
    void performOpenWebAppWithResizeProperties(const DVAMRAIDResizeProperties& properties) override
    {
        // Numbers are written in platform::Value's text form, as "resize <width>x<height> at
        // <x>,<y>".
        record("resize " + number(properties.width) + "x" + number(properties.height) + " at " +
               number(properties.offsetX) + "," + number(properties.offsetY));
    }

    void record(std::string line) { m_opened.push_back(std::move(line)); }

private:
    static std::string flag(bool value) { return value ? "1" : "0"; }
    static std::string number(double value) { return platform::Value(value).stringValue(); }

    std::vector<std::string>& m_opened;
};

// Answers the opener's questions from plain fields: touched, http(s) allowed, and the touch: a fixed
// `touch`, or when none is set, a new touch at every question, so that each opening has one of its own.
class DVARecordingDMSGOpener final : public DVARecordingDMSGOpenerOf<DVADMSGOpener> {
public:
    using DVARecordingDMSGOpenerOf::DVARecordingDMSGOpenerOf;

    DVADMSGSlot* DMSGSlot() const override { return slot.get(); }
    DVADMSGAdView* DMSGAdView() const override { return adView.get(); }
    platform::ViewController* viewController() const override { return controller.get(); }
    bool adWasTouched() const override { return touched; }
    // The pre-increment makes the first answer without a fixed touch 1, then 2, and so on; the
    // counter is mutable because the question is const. With touch set to 7, every answer is 7.
    std::uint64_t adTouchNumber() const override { return touch ? *touch : ++m_touchesSoFar; }
    bool allowsURL(const platform::URL& url) const override
    {
        // Only the scheme decides, so "file:" and "javascript:" addresses are refused whatever
        // they point to.
        return url.scheme() == "http" || url.scheme() == "https";
    }

    platform::WeakPtr<DVADMSGSlot> slot;
    platform::WeakPtr<DVADMSGAdView> adView;
    platform::WeakPtr<platform::ViewController> controller;
    bool touched{true};
    std::optional<std::uint64_t> touch;

private:
    mutable std::uint64_t m_touchesSoFar{0};
};

class DVARecordingDMSGAdView final : public DVADMSGAdView, public DVADMSGViewabilityReporting {
public:
    platform::ViewController* viewController() const override { return controller.get(); }
    bool attachedToPlacement() const override { return attached; }
    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& userInfo) override
    {
        // A notification with info becomes "post <name> <json>", and one without info becomes
        // "post <name>"; the precache tests parse the JSON back out of this line.
        calls.push_back("post " + name + (userInfo ? " " + platform::toJson(*userInfo) : std::string()));
    }
    // Returns itself as the reporter, so start and stop below are recorded in the same calls list.
    // Setting hasReporter to false makes the view report no reporter.
    DVADMSGViewabilityReporting* viewabilityReporter() override { return hasReporter ? this : nullptr; }
    DVARewardBasedVideoAdDMSGHandlerDelegate* rewardBasedVideoAdDMSGHandlerDelegate() const override
    {
        return rewardDelegate;
    }
    void didReceiveUnconfirmedClickWithClickInfo(const platform::Dictionary& clickInfo) override
    {
        calls.push_back("unconfirmedClick " + platform::toJson(clickInfo));
    }
    void didRecordImpression() override { calls.push_back("impression"); }
    void didRecordClick() override { calls.push_back("click"); }
    // isReporting follows start and stop, so reporting() answers with whichever was called last.
    void start() override
    {
        isReporting = true;
        calls.push_back("viewability start");
    }
    void stop() override
    {
        isReporting = false;
        calls.push_back("viewability stop");
    }
    bool reporting() const override { return isReporting; }

    std::vector<std::string> calls;
    platform::WeakPtr<platform::ViewController> controller;
    bool attached{true};
    bool hasReporter{true};
    bool isReporting{false};
    // Null unless a test sets one.
    DVARewardBasedVideoAdDMSGHandlerDelegate* rewardDelegate{nullptr};
};

// A full-screen ad app's controller that records what it is told, in order ("orientations 6").
class DVARecordingAdAppViewController final : public platform::ViewController,
                                              public DVADMSGAdAppViewController {
public:
    void setUseCustomClose(bool useCustomClose) override
    {
        calls.push_back(std::string("customClose ") + flag(useCustomClose));
    }
    unsigned adOrientations() const override { return orientations; }
    void setAdOrientations(unsigned mask) override
    {
        orientations = mask;
        // Stores the mask before recording it, so adOrientations reads back the last one set, e.g.
        // 6 after "orientations 6".
        calls.push_back("orientations " + std::to_string(mask));
    }
    void setAdOrientationsOverridesLockedOrientation(bool overrides) override
    {
        calls.push_back(std::string("overrides ") + flag(overrides));
    }
    void setOrientationUpdateAnimationDuration(double seconds) override
    {
        // Seconds are written in platform::Value's text form.
        calls.push_back("duration " + platform::Value(seconds).stringValue());
    }
    // shown starts false, so the view counts as outside the view tree until a test sets it.
    bool isViewInViewTree() const override { return shown; }
    void setUsesTransparentOverlayPresenter(bool transparent) override
    {
        calls.push_back(std::string("transparent ") + flag(transparent));
    }

    std::vector<std::string> calls;
    unsigned orientations{0};
    bool shown{false};

private:
    static const char* flag(bool value) { return value ? "1" : "0"; }
};

class DVARecordingClickURLTracking final : public DVAClickURLTracking {
public:
    // Keeps each tracked address as text, in order.
    void trackURL(const platform::URL& url) override { tracked.push_back(url.absoluteString()); }

    std::vector<std::string> tracked;
};

} // namespace ads
