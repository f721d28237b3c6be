#pragma once

// A banner a network's adapter delivered, wrapped for an owner that takes networks' ads itself (an ad
// loader): the adapter's view, and the connector that received it, which the ad keeps alive while it
// is shown. Main thread only.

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

    // FIXME: A mediated banner becomes the ad loader's banner format once that format exists.
    std::shared_ptr<DVALoadable> loadableAdForAdLoader(DVAAdLoader&) override { return nullptr; }

private:
    std::unique_ptr<platform::View> m_view;
    std::shared_ptr<DVAMAdNetworkConnectorBanner> m_connector;
};

} // namespace ads
