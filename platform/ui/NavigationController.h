// A stack of controllers shown one at a time under a navigation bar: push and pop, the bar's colour,
// title attributes and visibility. An animated push slides the new screen in from the right over
// the old one, which moves a third of the way left; a pop slides back. Both run on the run loop's
// clock. It owns its children (the stack, bottom first); the top one's view fills the area below
// the bar. Main thread only.
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform {

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(std::unique_ptr<ViewController> root);

    std::string_view className() const override { return "NavigationController"; }

    std::vector<ViewController*> viewControllers() const { return childViewControllers(); }
    ViewController* topViewController() const;
    ViewController* visibleViewController() const;

    void pushViewController(std::unique_ptr<ViewController>, bool animated);
    // The popped controller, which stays alive until its transition is done (an unanimated one
    // until the run loop's next turn); null when only the root is left.
    ViewController* popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void loadView() override;

protected:
    std::vector<ViewController*> childViewControllersForAppearance() const override;

private:
    friend class NavigationView;

    Rect contentFrame() const;
    void layoutBarAndContent();
    enum class SlideDirection { Forward, Back };

    void transition(ViewController* leaving, ViewController& arriving, bool animated,
                    std::unique_ptr<ViewController> popped);
    // Puts the arriving view where its slide starts and answers the animation block that moves
    // both views to where it ends; the block must run at once (it holds plain view pointers).
    Animation::Block prepareSlide(ViewController* leaving, ViewController& arriving, SlideDirection);
    void updateBar();

    NavigationBar* m_bar{nullptr};
    View* m_content{nullptr};
    bool m_barHidden{false};
};

} // namespace platform
