#pragma once

// A screen that holds a banner and remembers how its load ended, for the benchmarks that wait for a
// banner in a window.

#include "ads/formats/DVABannerView.h"
#include "platform/foundation/Error.h"
#include "platform/ui/ViewController.h"

namespace bench {

class BannerScreen final : public platform::ViewController, public ads::DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(ads::DVABannerView&) override { received = true; }
    void adViewDidFailToReceiveAdWithError(ads::DVABannerView&, const platform::Error&) override
    {
        failed = true;
    }
    bool received{false};
    bool failed{false};
};

} // namespace bench
