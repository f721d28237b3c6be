#include "ads/formats/DVAStandInAdViewController.h"

#include "ads/formats/DVAInterstitial.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ads {

DVAStandInAdViewController::DVAStandInAdViewController(DVAInterstitial& interstitial)
    : m_interstitial(&interstitial)
{
    MAIN_THREAD_ONLY();
}

void DVAStandInAdViewController::viewDidLoad()
{
    MAIN_THREAD_ONLY();
    auto& root = view();
    root.setBackgroundColor(platform::Color::fromWhite(0.12));
    auto bounds = root.bounds();

    // The card keeps a 20-point side inset and sits from 30% to 70% of the height: for 400x800
    // bounds it is at (20, 240), sized 360x320.
    auto card = std::make_unique<platform::Label>(
        platform::Rect{20, bounds.size.height * 0.3, bounds.size.width - 40, bounds.size.height * 0.4});
    card->setText("Advertisement");
    card->setTextAlignment(platform::TextAlignment::Center);
    card->setTextColor(platform::Color::whiteColor());
    card->setBackgroundColor(platform::Color::fromRGB255(60, 60, 66));
    card->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                              platform::AutoresizingMask::FlexibleHeight);
    root.addSubview(std::move(card));

    // A 44x44 button whose right edge sits 16 points in from the right and 28 points down; its
    // flexible left margin keeps it pinned to the right edge on resize.
    auto closeButton = std::make_unique<platform::Button>(platform::Rect{bounds.size.width - 60, 28, 44, 44});
    closeButton->setTitle("✕", platform::ControlState::Normal);
    closeButton->setAccessibilityLabel("Close Advertisement");
    closeButton->setAutoresizingMask(platform::AutoresizingMask::FlexibleLeftMargin);
    closeButton->addTarget(
        *this, [this](platform::Control&) { close(); }, platform::ControlEvents::TouchUpInside);
    root.addSubview(std::move(closeButton));
}

void DVAStandInAdViewController::close()
{
    MAIN_THREAD_ONLY();
    // The delegate hears "will dismiss" only from this button; a dismissal started elsewhere
    // reaches the interstitial only through viewDidDisappear.
    if (auto* interstitial = m_interstitial.get(); interstitial && interstitial->delegate())
        interstitial->delegate()->interstitialWillDismissScreen(*interstitial);
    dismissViewControllerAnimated(true);
}

void DVAStandInAdViewController::viewDidDisappear(bool)
{
    MAIN_THREAD_ONLY();
    // Disappearing because another page was presented over this one is not a dismissal, so the
    // interstitial is not told.
    if (!isBeingDismissed())
        return;
    if (auto* interstitial = m_interstitial.get())
        interstitial->adScreenDidDismiss();
}

} // namespace ads
