#pragma once

#include "platform/ui/ViewController.h"

namespace ads {

class DVAInterstitial;

// The page a stand-in interstitial shows: a plain ad card and a close button. It tells its
// interstitial when it has been dismissed, however that came about. Owned by its presenter; main
// thread only.
class DVAStandInAdViewController : public platform::ViewController {
public:
    explicit DVAStandInAdViewController(DVAInterstitial&);
    std::string_view className() const override { return "DVAStandInAdViewController"; }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void close();

private:
    platform::WeakPtr<DVAInterstitial> m_interstitial;
};

} // namespace ads
