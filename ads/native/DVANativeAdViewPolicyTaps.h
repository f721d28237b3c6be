#pragma once

// How a native ad view policy turns taps on its ad view into clicks. It puts two recognisers on the ad
// view: a tap recogniser and the gesture-signal recogniser, which sees every touch. A tap on the
// AdChoices badge reports its icon or its text; otherwise the topmost registered asset view under the
// tap (clickable, or it swallows the tap); otherwise the ad view itself. A tap on the media view of an
// ad that plays video is left to the video, whose page reports its own clicks by a notification.
//
// Made and owned by its policy (through the policy's parts host), which it asks for the ad view, the
// bound ad, the registered asset views, the badge and the click's environment. The recognisers and the
// video-click observer reach it weakly. Main thread only.

#include "ads/display/DVAGestureRecognizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/GestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ads {

class DVANativeAd;
class DVANativeAdViewPolicy;

inline constexpr const char* kDVANativeAdVideoClickNotificationName = "dva-native-ad-video-click";

// The tap recogniser the policy puts on its ad view; it holds the policy, so that the ad view keeps it
// and a later policy on the same view can find and unregister this one.
class DVANativeAdTapGestureRecognizer final : public platform::TapGestureRecognizer {
public:
    const std::shared_ptr<DVANativeAdViewPolicy>& nativeAdViewPolicy() const { return m_nativeAdViewPolicy; }
    void setNativeAdViewPolicy(std::shared_ptr<DVANativeAdViewPolicy> policy)
    {
        m_nativeAdViewPolicy = std::move(policy);
    }

private:
    std::shared_ptr<DVANativeAdViewPolicy> m_nativeAdViewPolicy;
};

// The asset ids taps report besides the registered asset views' own.
struct DVANativeAdTapAssetNames {
    // The badge's, when it is not an attribution view; none reports no click.
    std::optional<std::string> adChoicesView;
    std::string attributionIcon;
    std::string attributionText;
    // A tap on no asset view.
    std::string background;
};

// Every registered asset view with its asset id, in the order registered.
using DVANativeAdAssetViewNames = std::vector<std::pair<platform::WeakPtr<platform::View>, std::string>>;

// What the tap routing needs of its policy.
class DVANativeAdViewPolicyTapsHost {
public:
    virtual platform::View* adView() const = 0;
    virtual const std::shared_ptr<DVANativeAd>& nativeAd() const = 0;
    // Only the views still there.
    virtual const DVANativeAdAssetViewNames& registeredAssetViews() = 0;
    virtual bool isClickableAssetName(const std::string& assetName) const = 0;
    // The AdChoices badge, where the tap is hit-tested against it first.
    virtual platform::View* findAdChoicesContentView() = 0;
    virtual platform::Dictionary tapHandlingEnvironmentWithTapLocationTappedViewName(const platform::Point&,
                                                                                     const std::string&) = 0;

protected:
    ~DVANativeAdViewPolicyTapsHost() = default;
};

class DVANativeAdViewPolicyTaps final : public platform::Weakable, public DVAGestureRecognizerDelegate {
public:
    static constexpr const char* kIndiscriminateRecognitionSetting = "native-indiscriminate-recognition";

    DVANativeAdViewPolicyTaps(DVANativeAdViewPolicyTapsHost& host, DVANativeAdTapAssetNames assetNames)
        : m_host(host), m_assetNames(std::move(assetNames))
    {
    }
    DVANativeAdViewPolicyTaps(const DVANativeAdViewPolicyTaps&) = delete;
    DVANativeAdViewPolicyTaps& operator=(const DVANativeAdViewPolicyTaps&) = delete;

    const DVANativeAdTapAssetNames& assetNames() const { return m_assetNames; }
    bool adChoicesViewClickable() const { return m_adChoicesViewClickable; }
    void setAdChoicesViewClickable(bool clickable) { m_adChoicesViewClickable = clickable; }

    // Puts the recognisers on the ad view, the tap recogniser holding the policy, after unregistering
    // the policy whose tap recogniser is there already.
    void addUserInteractionToAdView(std::shared_ptr<DVANativeAdViewPolicy> policy);
    // Takes both recognisers off the views they are on.
    void removeRecognizers();
    // Listens for the bound ad's video clicks, when its media plays video.
    void beginObservingVideoClickNotifications();

    // One click, by the routing above.
    void handleTapAtLocation(const platform::Point& location);

    // DVAGestureRecognizerDelegate: the touch-signal recogniser sees every touch.
    bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch&) override
    {
        return true;
    }

private:
    using TapCandidate = std::optional<std::pair<std::string, platform::View*>>;

    bool recognizesSimultaneously(platform::GestureRecognizer& first,
                                  platform::GestureRecognizer& second) const;
    TapCandidate adChoicesTapCandidate(const platform::Point& location);
    TapCandidate assetViewTapCandidate(const platform::Point& location);
    bool nativeAdHasVideo() const;
    // Whether a tap there lands on the media view of a playing video, whose page reports it.
    bool tapBelongsToVideo(const platform::Point& location);
    void handleVideoClickNotification(const platform::Notification& notification);

    DVANativeAdViewPolicyTapsHost& m_host;
    const DVANativeAdTapAssetNames m_assetNames;
    bool m_adChoicesViewClickable{true};
    platform::WeakPtr<platform::GestureRecognizer> m_singleTap;
    platform::WeakPtr<platform::GestureRecognizer> m_touchGestureRecognizer;
    std::unique_ptr<platform::ObserverToken> m_videoClickObserver;
};

} // namespace ads
