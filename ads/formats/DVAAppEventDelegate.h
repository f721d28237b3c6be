#pragma once

// Hears the app events of the ad-manager formats' ads (a name and, optionally, an info text the
// creative sends). Every method is optional; main thread.

#include <optional>
#include <string>

namespace ads {

class ZARBannerView;
class ZARInterstitial;

class DVAAppEventDelegate {
public:
    virtual ~DVAAppEventDelegate() = default;
    virtual void adViewDidReceiveAppEventWithInfo(ZARBannerView&, const std::string& /*name*/,
                                                  const std::optional<std::string>& /*info*/)
    {
    }
    virtual void interstitialDidReceiveAppEventWithInfo(ZARInterstitial&, const std::string& /*name*/,
                                                        const std::optional<std::string>& /*info*/)
    {
    }
};

} // namespace ads
