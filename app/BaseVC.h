#pragma once

#include "ads/formats/DVAInterstitial.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace app {

// The base of every screen: one interstitial ad made and loaded when the view loads, the red
// navigation bar with its white title, and, for screens that ask for it, a back button that shows the
// interstitial when it is ready and otherwise leaves the screen. Owned by its container; main thread
// only.
class BaseVC : public platform::ViewController {
public:
    BaseVC() = default;
    std::string_view className() const override { return "BaseVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The custom back button's action.
    virtual void leftBarBtnPressed();
    // Leaves the screen without looking at the interstitial; offered to storyboard layouts.
    void navBackBtnPressed();
    bool performAction(std::string_view selector, platform::View* sender) override;

    ads::DVAInterstitial* interstitial() const { return m_interstitial.get(); }
    bool isBackBtn() const { return m_isBackBtn; }
    void setIsBackBtn(bool isBackBtn) { m_isBackBtn = isBackBtn; }

    // The app's red: the navigation bar and the search filter's accents.
    static platform::Color appRed();

protected:
    // A new screen of the storyboard "Main" (the one this screen came from), or null when the scene is
    // missing or is not a T.
    template<typename T> std::unique_ptr<T> instantiateScreen(std::string_view identifier)
    {
        auto controller = instantiateController(identifier);
        if (!dynamic_cast<T*>(controller.get()))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(controller.release()));
    }

    // A plain 40 × 40 button showing one image, as the custom view of a bar button item. The action
    // runs while this screen lives.
    std::unique_ptr<platform::BarButtonItem> makeBarButtonItem(const std::string& imageName,
                                                               std::function<void()> action);

private:
    std::unique_ptr<platform::ViewController> instantiateController(std::string_view identifier);

    std::unique_ptr<ads::DVAInterstitial> m_interstitial;
    bool m_isBackBtn{false};
};

} // namespace app
