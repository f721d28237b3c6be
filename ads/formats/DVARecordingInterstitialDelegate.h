#pragma once

// An interstitial delegate that writes down what it hears, in order ("received", "failed", "will
// present", "did fail to present", "will dismiss", "did dismiss"), and keeps the load failures. Test
// support; main thread only.

#include "ads/formats/DVAInterstitial.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

class DVARecordingInterstitialDelegate final : public platform::Weakable, public DVAInterstitialDelegate {
public:
    void interstitialDidReceiveAd(DVAInterstitial&) override { calls.push_back("received"); }
    void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error& error) override
    {
        calls.push_back("failed");
        failures.push_back(error);
    }
    void interstitialWillPresentScreen(DVAInterstitial&) override { calls.push_back("will present"); }
    void interstitialDidFailToPresentScreen(DVAInterstitial&) override
    {
        calls.push_back("did fail to present");
    }
    bool respondsToInterstitialDidFailToPresentScreen() const override { return knowsFailedPresentation; }
    void interstitialWillDismissScreen(DVAInterstitial&) override { calls.push_back("will dismiss"); }
    void interstitialDidDismissScreen(DVAInterstitial&) override { calls.push_back("did dismiss"); }

    bool hasFailed() const { return !failures.empty(); }
    bool heard(std::string_view call) const { return std::ranges::find(calls, call) != calls.end(); }

    // Whether it answers to a failed presentation itself.
    bool knowsFailedPresentation{false};
    std::vector<std::string> calls;
    std::vector<platform::Error> failures;
};

} // namespace ads
