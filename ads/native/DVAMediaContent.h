#pragma once

// The video of a native ad, played in a web view of its own: the ad's video description (the
// "video" dictionary of its JSON, a VAST response) goes to the native video support page, which a
// private slot loads into its ad view and whose native script renders the video once it says it is
// loaded ("jsLoaded"; the description goes over as a JSON argument). Until the page has loaded, the
// media shows a placeholder image; afterwards, the ad view. The formats load it with their assets; a
// DVAMediaView shows it.
//
// Shared-owned by its ad and the media views that show it. Main thread only; every completion comes
// on a later turn of the main queue, once per load call.

#include "ads/display/DVAVideoControlling.h"
#include "ads/loading/DVAAdLoaderOptions.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotOwner.h"
#include "ads/native/DVANativeAdImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Cancellable.h"
#include "platform/ui/ViewSlot.h"

#include <functional>
#include <memory>
#include <optional>

namespace ads {

class DVAAdView;
class DVAMediaContentDisplaying;

class DVAMediaContentDelegate {
public:
    virtual void mediaContentDidLoadVideoWithSize(DVAMediaContentDisplaying&, const platform::Size&) {}

protected:
    ~DVAMediaContentDelegate() = default;
};

// What a media view shows: this SDK's media content, or a mediated ad's own.
class DVAMediaContentDisplaying {
public:
    using Completion = std::function<void(std::optional<platform::Error>)>;

    virtual ~DVAMediaContentDisplaying() = default;
    virtual void loadVideoWithCompletionHandler(Completion completion) = 0;
    // Where the view to show is kept; null when there is none to show.
    virtual platform::ViewSlot* mediaView() = 0;
    // Null while there is no video to control.
    virtual std::shared_ptr<DVAVideoControlling> videoController() = 0;
    virtual void setDelegate(platform::WeakPtr<DVAMediaContentDelegate>) {}
    // The shown view's new window, so that whatever plays the video knows where it is.
    virtual void mediaViewDidMoveToWindow(platform::View* /*window*/) {}
};

class DVAMediaContent final : public platform::Weakable,
                              public DVAMediaContentDisplaying,
                              public DVASlotOwner,
                              public std::enable_shared_from_this<DVAMediaContent> {
    struct PrivateTag {};

public:
    static constexpr double kDefaultLoadTimeoutSeconds = 10;
    static constexpr const char* kVideoSupportPageFileName = "native-ad-video-support.html";

    // The setting "native_ad_video_support_url" when it is a URL, else the page beside the native ad
    // support page.
    static std::optional<platform::URL> videoSupportURL();

    static std::shared_ptr<DVAMediaContent>
    initWithVideoDictionaryPlaceholderImageVideoOptions(std::optional<platform::Dictionary> configuration,
                                                        std::shared_ptr<DVANativeAdImage> placeholderImage,
                                                        std::optional<DVAVideoOptions> videoOptions);
    DVAMediaContent(PrivateTag, std::optional<platform::Dictionary> configuration,
                    std::shared_ptr<DVANativeAdImage> placeholderImage,
                    std::optional<DVAVideoOptions> videoOptions);
    ~DVAMediaContent() override;

    const std::shared_ptr<DVASlot>& slot() const { return m_slot; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::shared_ptr<DVANativeAdImage>& placeholderImage() const { return m_placeholderImage; }

    // DVAMediaContentDisplaying. A load while another waits gets request error 11 at once; without a
    // video description, error 11; once loaded, nothing; a page that has not loaded after the time-out
    // (the setting "dvas:native_video_load_timeout", else 10 s) ends the load with error 5.
    void loadVideoWithCompletionHandler(Completion completion) override;
    // Before the page has loaded, the placeholder image (none when it has no image); after, the ad view.
    platform::ViewSlot* mediaView() override;
    std::shared_ptr<DVAVideoControlling> videoController() override;
    void setDelegate(platform::WeakPtr<DVAMediaContentDelegate> delegate) override { m_delegate = delegate; }
    void mediaViewDidMoveToWindow(platform::View* window) override;

    // DVASlotOwner: where the shown view is on the screen, how the load ended and the video's size.
    std::optional<platform::Rect> frameInInterface() const override;
    void slotFinishedLoadingAdContent(DVASlot&) override;
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override;
    void slotDidLoadVideoWithSize(DVASlot&, const platform::Size& size) override;

private:
    DVAAdView* adView() const;
    void handleJavaScriptLoadedNotification();
    void notifyVideoLoadCompletedWithError(std::optional<platform::Error> error);

    const std::optional<platform::Dictionary> m_configuration;
    const std::shared_ptr<DVANativeAdImage> m_placeholderImage;
    platform::ViewSlot m_placeholderImageView;
    bool m_hasLoaded{false};
    Completion m_completionHandler;
    const std::optional<DVAVideoOptions> m_videoOptions;
    platform::WeakPtr<DVAMediaContentDelegate> m_delegate;
    std::shared_ptr<DVASlot> m_slot;
    // The slot's ad view, kept here so that media views can show it and give it back.
    platform::ViewSlot m_adView;
    std::unique_ptr<platform::ObserverToken> m_javaScriptLoadedObserver;
    platform::Cancellable m_timeout;
};

} // namespace ads
