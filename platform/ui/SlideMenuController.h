// A container with a main controller filling the screen and a left menu that slides in over it.
// The menu opens and closes with openLeft/closeLeft (any controller inside reaches them through
// ViewController::openLeft/closeLeft), with a pan from the left edge (or anywhere while open) and
// with a tap on the dimmed main view. The options are read once, when the container is made, from
// SlideMenuOptions. Owns both controllers as children. Main thread only.
#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

namespace platform {

class PanGestureRecognizer;
class TapGestureRecognizer;

// Process-wide settings that a container copies when it is made; set them before.
struct SlideMenuOptions {
    static inline double leftViewWidth = 270;
    static inline double leftBezelWidth = 16;
    static inline double contentViewScale = 0.96;
    static inline double contentViewOpacity = 0.5;
    static inline bool hideStatusBar = true;
    static inline bool simultaneousGestureRecognizers = true;
    static inline bool panGesturesEnabled = true;
    static inline bool tapGesturesEnabled = true;
    static inline double animationDuration = 0.4;
};

class SlideMenuController : public ViewController {
public:
    SlideMenuController(std::unique_ptr<ViewController> mainViewController,
                        std::unique_ptr<ViewController> leftMenuViewController);

    std::string_view className() const override { return "SlideMenuController"; }

    ViewController* mainViewController() const { return m_main.get(); }
    ViewController* leftViewController() const { return m_left.get(); }

    void openLeft();
    void closeLeft();
    void toggleLeft();
    bool isLeftOpen() const { return m_leftOpen; }
    // Replaces the main controller (the old one leaves and is destroyed); closes the menu when asked.
    void changeMainViewController(std::unique_ptr<ViewController>, bool close);

    // The options this container was made with.
    double leftViewWidth() const { return m_leftWidth; }
    double contentViewScale() const { return m_contentScale; }
    bool hidesStatusBar() const { return m_hideStatusBar; }
    bool recognizesGesturesSimultaneously() const { return m_simultaneous; }

    // The dimming view over the main view while the menu is open (tapping it closes the menu).
    View* opacityView() const { return m_opacityView.get(); }
    View* leftContainerView() const { return m_leftContainer.get(); }

    void loadView() override;

protected:
    std::vector<ViewController*> childViewControllersForAppearance() const override;

private:
    friend class SlideMenuView;

    void layoutContainers();
    // 0 closed … 1 open; moves the menu and the dimming, without callbacks.
    void applyProgress(double progress);
    void setLeftOpen(bool open, bool animated);
    // The menu and the dimming are drawn above native content (an ad's web view in the main view)
    // while the menu shows; closed, they leave that layer, which then costs the frames nothing.
    void setCoversNativeContent(bool);
    void handlePan(PanGestureRecognizer&);

    WeakPtr<ViewController> m_main;
    WeakPtr<ViewController> m_left;
    WeakPtr<View> m_mainContainer;
    WeakPtr<View> m_opacityView;
    WeakPtr<View> m_leftContainer;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<TapGestureRecognizer> m_tap;
    double m_leftWidth;
    double m_bezelWidth;
    double m_contentScale;
    double m_opacity;
    bool m_hideStatusBar;
    bool m_simultaneous;
    bool m_panEnabled;
    bool m_tapEnabled;
    double m_duration;
    bool m_leftOpen{false};
    double m_progress{0};
    double m_panStartProgress{0};
};

} // namespace platform
