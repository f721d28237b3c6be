#pragma once

// The screen a display test shows its banners on, as the app's screens are: their root view controller
// and delegate, counting the ads received and keeping the failures' texts. Test support
// (ads_sdk_testsupport); main thread only.

#include "ads/formats/DVABannerView.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

namespace ads {

class DVABannerScreen : public platform::ViewController, public DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(DVABannerView&) override { ++received; }
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error) override
    {
        failures.push_back(error.localizedDescription());
    }
    int received{0};
    std::vector<std::string> failures;
};

} // namespace ads
