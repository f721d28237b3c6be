// The interstitial the benchmarks show: the loopback server's, loaded until it is ready, then shown
// and closed with its close button as a person does. Main thread only; needs the SDK started.
#pragma once

#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Button.h"

#include <chrono>

namespace bench {

class BenchmarkInterstitial {
public:
    BenchmarkInterstitial() { m_interstitial.setDelegate(&m_delegate); }

    // False when it failed or was not ready within a minute.
    bool load()
    {
        m_interstitial.loadRequest(ads::DVARequest());
        return platform::spinUntil([&] { return m_interstitial.isReady() || m_delegate.hasFailed(); },
                                   std::chrono::seconds(60)) &&
               !m_delegate.hasFailed();
    }

    ads::DVAInterstitial& interstitial() { return m_interstitial; }

    // Once its controller is on screen, taps its close button; false when it did not appear or was not
    // dismissed within ten seconds.
    bool close()
    {
        auto controller = m_interstitial.viewController();
        if (!controller ||
            !platform::spinUntil([&] { return controller->isAppeared(); }, std::chrono::seconds(10)))
            return false;
        controller->closeButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        return platform::spinUntil([&] { return m_delegate.heard("did dismiss"); }, std::chrono::seconds(10));
    }

private:
    ads::DVARecordingInterstitialDelegate m_delegate;
    ads::DVAInterstitial m_interstitial{"tpc-interstitial-0001"};
};

} // namespace bench
