#pragma once

// A screen that holds a banner and remembers how its load ended, for the benchmarks that wait for a
// banner in a window.

#include "ads/formats/DVABannerView.h"
#include "platform/foundation/Error.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"

#include <chrono>
#include <memory>

namespace bench {

class BannerScreen final : public platform::ViewController, public ads::DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(ads::DVABannerView&) override { received = true; }
    void adViewDidFailToReceiveAdWithError(ads::DVABannerView&, const platform::Error&) override
    {
        failed = true;
    }
    // Adds a banner at `origin` and loads it; false when it failed or had not loaded within a minute.
    bool addLoadedBanner(const platform::Point& origin = {})
    {
        received = failed = false;
        auto& banner = view().addSubview(std::make_unique<ads::DVABannerView>(ads::kDVAAdSizeBanner, origin));
        banner.setRootViewController(this);
        banner.setDelegate(this);
        banner.setAdUnitID("tpc-banner-0001");
        banner.loadRequest(ads::DVARequest());
        return platform::spinUntil([&] { return received || failed; }, std::chrono::seconds(60)) && !failed;
    }

    bool received{false};
    bool failed{false};
};

} // namespace bench
