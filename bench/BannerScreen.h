#pragma once

// A screen that holds a banner and remembers how its load ended, for the benchmarks that wait for a
// banner in a window.

#include "ads/formats/DVABannerView.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"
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
    // Adds a banner at `origin` and loads it, in place of the one added before, which goes once this one
    // has loaded, as a screen's banner stays under the next screen until that one's has come; false when
    // it failed or had not loaded within a minute.
    bool addLoadedBanner(const platform::Point& origin = {})
    {
        received = failed = false;
        if (m_banner)
            m_banner->setDelegate(nullptr);
        auto& banner = view().addSubview(std::make_unique<ads::DVABannerView>(ads::kDVAAdSizeBanner, origin));
        banner.setRootViewController(this);
        banner.setDelegate(this);
        banner.setAdUnitID("tpc-banner-0001");
        banner.loadRequest(ads::DVARequest());
        bool loaded =
            platform::spinUntil([&] { return received || failed; }, std::chrono::seconds(60)) && !failed;
        if (m_banner)
            m_banner->removeFromSuperview();
        m_banner = platform::WeakPtr<ads::DVABannerView>(banner);
        return loaded;
    }

    bool received{false};
    bool failed{false};

private:
    platform::WeakPtr<ads::DVABannerView> m_banner;
};

} // namespace bench
