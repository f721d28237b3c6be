#pragma once

// The full-screen controller of one HTML ad: it shows a DVAAdView over the whole screen with a close
// button (the standard one; none for a creative that draws its own close control; an invisible but
// tappable area at an MRAID ad's chosen position), follows the orientations the ad asks for, keeps a
// URL or HTML handed to it before its view is configured and loads it then, and gives its ad view a
// delegate of its own (DVAAdAppAdViewDelegate). The base of the interstitial controller and of the
// MRAID expand and web-app controllers.
//
// Shared-owned: make it with create(); while on screen it keeps itself alive. It owns its ad view
// (lent to its view tree once configured) and the ad view's delegate; the ad view holds both weakly.
// Main thread only.

#include "ads/core/DVADMSGViewController.h"
#include "ads/core/DVAMRAIDResizeProperties.h"
#include "ads/display/DVAAdOrientationControlling.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAViewController.h"
#include "ads/foundation/DVAForcedAdOrientationProvider.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
}

namespace ads {

class DVAAdAppAdViewDelegate;

class DVAAdAppViewController : public DVAViewController,
                               public DVADMSGViewController,
                               public DVADMSGAdAppViewController,
                               public DVAAdOrientationControlling,
                               public DVAForcedAdOrientationProvider {
public:
    using CustomClosePosition = DVAMRAIDResizeProperties::CustomClosePosition;

    static constexpr double kCloseButtonSide = 32;
    static constexpr double kMRAIDCloseButtonSide = 50;
    static constexpr const char* kCloseButtonAccessibilityLabel = "Close Advertisement";
    static constexpr const char* kCustomCloseDisabledMessage =
        "Custom close has been disabled for interstitial ads in this ad slot.";

    // Shows `adView`, or one of its own (none when no web view can be made).
    static std::shared_ptr<DVAAdAppViewController> create(std::unique_ptr<DVAAdView> adView = nullptr);
    ~DVAAdAppViewController() override;

    std::string_view className() const override { return "DVAAdAppViewController"; }

    DVAAdView* adView() const;
    // Lets the ad view go (out of the view tree too) and, with it, its web view.
    void releaseAdView();
    DVAAdAppAdViewDelegate* adViewDelegate() const { return m_adViewDelegate.get(); }
    platform::Button* closeButton() const;

    // Loads at once when there is an ad view, else once the view is configured.
    void load(const platform::URL&);
    void loadHTMLBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL);
    // Whether the ad view's page has loaded once.
    virtual bool isLoaded() const;

    bool useCustomClose() const { return m_useCustomClose; }
    void setUseCustomClose(bool useCustomClose) override;
    CustomClosePosition customClosePosition() const { return m_customClosePosition; }
    void setCustomClosePosition(CustomClosePosition);
    bool adOrientationsOverridesLockedOrientation() const
    {
        return m_adOrientationsOverridesLockedOrientation;
    }
    void setAdOrientationsOverridesLockedOrientation(bool overrides) override
    {
        m_adOrientationsOverridesLockedOrientation = overrides;
    }
    unsigned adOrientations() const override { return m_adOrientations; }
    void setAdOrientations(unsigned mask) override;
    // The orientations a controller not yet configured supports for the ad's wish: the wish when the
    // app supports it, else the family of it that the app supports, else `current`.
    static unsigned
    supportedOrientationsForAdOrientations(unsigned adOrientations, unsigned current,
                                           const std::function<bool(unsigned)>& applicationSupports);
    double orientationUpdateAnimationDuration() const override
    {
        return m_orientationUpdateAnimationDuration;
    }
    void setOrientationUpdateAnimationDuration(double seconds) override
    {
        m_orientationUpdateAnimationDuration = seconds;
    }
    int64_t forcedAdOrientation() const override { return m_forcedAdOrientation; }
    void setForcedAdOrientation(int64_t orientation) override { m_forcedAdOrientation = orientation; }

    // Close button and test label.
    void updateCloseButtonVisibilityAndImage();
    void positionCloseButton();
    void positionMRAIDCloseButton();
    // Pins the view (a subview of this controller's view) at the position of the safe area with the
    // given size; a view elsewhere is left alone.
    void positionViewForPositionSize(platform::View&, CustomClosePosition, const platform::Size&);
    void positionTestAdLabel();
    void closeButtonPressed();

    // DVAViewController.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The first notice fires the page's orientation-change event, later ones only set it.
    void viewChangedToOrientation(platform::InterfaceOrientation) override;
    // Yes for a creative with its own close control; no while the user is away in an app the loaded ad
    // opened; else the base rule.
    bool shouldDismissOnApplicationEnteringForeground() override;
    void didReturnToApplication() override;
    // DVADMSGViewController ("close" from the page) and DVAIntermitting alike.
    void relinquishScreenWithCompletion(Completion completion) override
    {
        DVAViewController::relinquishScreenWithCompletion(std::move(completion));
    }

    // DVADMSGAdAppViewController.
    bool isViewInViewTree() const override;
    void setUsesTransparentOverlayPresenter(bool transparent) override;

protected:
    explicit DVAAdAppViewController(std::unique_ptr<DVAAdView> adView);
    // Shows an ad view that another view tree owns until the controller takes it (an MRAID expand of
    // a banner's own ad view).
    explicit DVAAdAppViewController(DVAAdView& borrowedAdView);
    // Runs once, from the first viewWillAppear.
    virtual void configureView();
    bool viewWasConfigured() const { return m_viewWasConfigured; }
    // The ad view's place while this controller holds it.
    platform::ViewSlot& adViewSlot() { return m_adView; }

private:
    void makeCloseButton();
    std::shared_ptr<const DVAAd> slotAd() const;
    void loadPendingContent();

    bool m_viewWasConfigured{false};
    std::optional<platform::URL> m_URLToLoad;
    std::optional<std::string> m_HTMLToLoad;
    std::optional<platform::URL> m_HTMLBaseURLToLoad;
    bool m_viewHasAppearedAtLeastOnce{false};
    bool m_orientationNotifiedToTheAdViewAtLeastOnce{false};
    bool m_useCustomClose{false};
    bool m_adOrientationsOverridesLockedOrientation{false};
    CustomClosePosition m_customClosePosition{CustomClosePosition::TopRight};
    platform::ViewSlot m_adView;
    int64_t m_forcedAdOrientation{0};
    platform::ViewSlot m_closeButton;
    unsigned m_adOrientations{0};
    double m_orientationUpdateAnimationDuration{0};
    std::unique_ptr<DVAAdAppAdViewDelegate> m_adViewDelegate;
};

} // namespace ads
