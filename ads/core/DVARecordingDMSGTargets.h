#pragma once

// Test doubles of what the dmsg handlers reach: a slot, an opener and an ad view that record every call
// as one line of text, in order ("setReloadable 0", "openApp https://...", "post openableURLs {...}"), and
// answer the handlers' questions from plain fields. The slot double is a template over its interface
// so that the display library's opener-slot double shares it. Test support (ads_core_testsupport);
// main thread only.

#include "ads/core/DVADMSGAdView.h"
#include "ads/core/DVADMSGOpener.h"
#include "ads/core/DVADMSGSlot.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

namespace ads {

template<typename Interface = DVADMSGSlot>
class DVARecordingDMSGSlot : public platform::Weakable, public Interface {
public:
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
        calls.push_back("appEvent " + name + " " + info.value_or("(none)"));
    }

    std::vector<std::string> calls;
    int clicks{0};
    bool placed{true};
    bool interstitial{false};
    const DVADMSGAdView* ownAdView{nullptr};
};

// Records each opening as "<what> <arguments>" ("app https://...", "browser https://... 30").
template<typename Interface> class DVARecordingDMSGOpenerOf : public Interface {
public:
    explicit DVARecordingDMSGOpenerOf(std::vector<std::string>& opened) : m_opened(opened) {}

    void openApp(const platform::URL& url) override { record("app " + url.absoluteString()); }
    void openAppLinkWithEventID(const platform::URL& url, const std::string& eventID) override
    {
        record("appLink " + url.absoluteString() + " " + eventID);
    }
    void openBrowserToURLSupportedOrientations(const platform::URL& url, unsigned mask) override
    {
        record("browser " + url.absoluteString() + " " + std::to_string(mask));
    }
    void openSafariViewControllerToURLSupportedOrientations(const platform::URL& url, unsigned mask) override
    {
        record("safari " + url.absoluteString() + " " + std::to_string(mask));
    }
    void
    openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(const std::optional<std::string>& productID,
                                                             const std::optional<platform::URL>& fallbackURL,
                                                             bool shouldWaitForFetch) override
    {
        record("inAppStore " + productID.value_or("-") + " " +
               (fallbackURL ? fallbackURL->absoluteString() : "-") + " " + flag(shouldWaitForFetch));
    }
    void fetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                               const std::optional<std::string>& requestID) override
    {
        record("fetchInAppStore " + productID.value_or("-") + " " + requestID.value_or("-"));
    }
    void openWebAppSupportedOrientationsUsingCustomClose(const platform::URL& url, unsigned mask,
                                                         bool customClose) override
    {
        record("webApp " + url.absoluteString() + " " + std::to_string(mask) + " " + flag(customClose));
    }
    void openWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
        const std::string& html, const std::optional<platform::URL>& baseURL, unsigned mask,
        bool customClose) override
    {
        record("webAppHTML " + html + " " + (baseURL ? baseURL->absoluteString() : "-") + " " +
               std::to_string(mask) + " " + flag(customClose));
    }
    void expandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned mask, bool customClose) override
    {
        record("expand " + std::to_string(mask) + " " + flag(customClose));
    }
    void openWebAppWithResizeProperties(const std::optional<DVAMRAIDResizeProperties>& properties) override
    {
        if (!properties) {
            record("resize invalid");
            return;
        }
        record("resize " + std::to_string(properties->width) + " " + std::to_string(properties->height) +
               " " + std::to_string(properties->offsetX) + " " + std::to_string(properties->offsetY));
    }
    void openCalendarWithDictionary(const platform::Dictionary& dictionary) override
    {
        record("calendar " + platform::toJson(dictionary));
    }
    void openPromptToStorePictureAtURL(const std::optional<platform::URL>& url) override
    {
        record("storePicture " + (url ? url->absoluteString() : std::string("-")));
    }

protected:
    void record(std::string line) { m_opened.push_back(std::move(line)); }

private:
    static std::string flag(bool value) { return value ? "1" : "0"; }

    std::vector<std::string>& m_opened;
};

class DVARecordingDMSGOpener final : public DVARecordingDMSGOpenerOf<DVADMSGOpener> {
public:
    using DVARecordingDMSGOpenerOf::DVARecordingDMSGOpenerOf;

    DVADMSGSlot* DMSGSlot() const override { return slot.get(); }
    platform::ViewController* viewController() const override { return controller.get(); }

    platform::WeakPtr<DVADMSGSlot> slot;
    platform::WeakPtr<platform::ViewController> controller;
};

class DVARecordingDMSGAdView final : public DVADMSGAdView, public DVADMSGViewabilityReporting {
public:
    platform::ViewController* viewController() const override { return controller.get(); }
    bool attachedToPlacement() const override { return attached; }
    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& userInfo) override
    {
        calls.push_back("post " + name + (userInfo ? " " + platform::toJson(*userInfo) : std::string()));
    }
    DVADMSGViewabilityReporting* viewabilityReporter() override { return hasReporter ? this : nullptr; }
    void didReceiveUnconfirmedClickWithClickInfo(const platform::Dictionary& clickInfo) override
    {
        calls.push_back("unconfirmedClick " + platform::toJson(clickInfo));
    }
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
};

} // namespace ads
