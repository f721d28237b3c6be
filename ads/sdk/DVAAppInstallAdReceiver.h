#pragma once

// The publisher's native ad loader delegate in the SDK's tests, taking app-install ads: it keeps the ad
// it got and the text of every failure. Test support; main thread only.

#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAppInstallAd.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVAAppInstallAdReceiver final : public platform::Weakable,
                                      public DVAAdLoaderDelegate,
                                      public DVANativeAppInstallAdLoaderDelegate {
public:
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override
    {
        failures.push_back(error.localizedDescription());
    }
    std::string className() const override { return "DVAAppInstallAdReceiver"; }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        return protocol == kDVANativeAppInstallAdLoaderDelegate;
    }
    void adLoaderDidReceiveNativeAppInstallAd(DVAAdLoader&,
                                              std::shared_ptr<DVANativeAppInstallAd> ad) override
    {
        received = std::move(ad);
    }

    std::shared_ptr<DVANativeAppInstallAd> received;
    std::vector<std::string> failures;
};

} // namespace ads
