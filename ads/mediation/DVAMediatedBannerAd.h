#pragma once

// A banner a network's adapter delivered, wrapped for an owner that takes networks' ads itself (an ad
// loader): the adapter's view, and the connector that received it, which the ad keeps alive while it
// is shown. For the loader it becomes an ad-manager banner. Main thread only.

#include "ads/loading/DVAAdMediationDelegate.h"
#include "platform/ui/View.h"

#include <memory>

namespace ads {

class DVAMAdNetworkConnectorBanner;

class DVAMediatedBannerAd final : public DVAMediatedAd {
public:
    DVAMediatedBannerAd(std::unique_ptr<platform::View> view,
                        std::shared_ptr<DVAMAdNetworkConnectorBanner> connector)
        : m_view(std::move(view)), m_connector(std::move(connector))
    {
    }

    // The adapter's view while the ad holds it; null once whoever shows it took it.
    platform::View* view() const { return m_view.get(); }
    std::unique_ptr<platform::View> takeView() { return std::move(m_view); }
    const std::shared_ptr<DVAMAdNetworkConnectorBanner>& connector() const { return m_connector; }

    // The loader's banner showing the adapter's view, sized as the response reserved the slot (else as
    // the view), with the loader's banner option and the delegate's sizes; its slot takes the network
    // and shows the ad, and the app events the network sent meanwhile reach the option's app event
    // delegate. Null once the view was taken.
    std::shared_ptr<DVALoadable> loadableAdForAdLoader(DVAAdLoader& adLoader) override;

private:
    std::unique_ptr<platform::View> m_view;
    std::shared_ptr<DVAMAdNetworkConnectorBanner> m_connector;
};

} // namespace ads
