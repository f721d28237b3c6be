#pragma once

// A native ad a network's adapter delivered, wrapped for the ad loader: the adapter's ad and what the
// adapter says it counts itself. Clicks and impressions it counts itself do not run the waterfall's
// ping callbacks when the SDK sees them. Main thread only.

#include "ads/loading/DVAAdMediationDelegate.h"

#include <memory>

namespace ads {

// The native ad as an adapter's network describes it; the native formats read its assets.
class DVAMAdapterNativeAd {
public:
    virtual ~DVAMAdapterNativeAd() = default;
};

class DVAMediatedNativeAd final : public DVAMediatedAd {
public:
    explicit DVAMediatedNativeAd(std::shared_ptr<DVAMAdapterNativeAd> ad) : m_ad(std::move(ad)) {}

    const std::shared_ptr<DVAMAdapterNativeAd>& ad() const { return m_ad; }
    bool adapterHandlesUserClicks() const { return m_adapterHandlesUserClicks; }
    void setAdapterHandlesUserClicks(bool handles) { m_adapterHandlesUserClicks = handles; }
    bool adapterHandlesUserImpressions() const { return m_adapterHandlesUserImpressions; }
    void setAdapterHandlesUserImpressions(bool handles) { m_adapterHandlesUserImpressions = handles; }
    bool allowPublisherRenderedAttribution() const { return m_allowPublisherRenderedAttribution; }
    void setAllowPublisherRenderedAttribution(bool allow) { m_allowPublisherRenderedAttribution = allow; }

    void reportClick() override
    {
        if (!m_adapterHandlesUserClicks)
            DVAMediatedAd::reportClick();
    }
    void reportImpression() override
    {
        if (!m_adapterHandlesUserImpressions)
            DVAMediatedAd::reportImpression();
    }

    // FIXME: A mediated native ad becomes one of the native formats' ads once those formats exist.
    std::shared_ptr<DVALoadable> loadableAdForAdLoader(DVAAdLoader&) override { return nullptr; }

private:
    std::shared_ptr<DVAMAdapterNativeAd> m_ad;
    bool m_adapterHandlesUserClicks{false};
    bool m_adapterHandlesUserImpressions{false};
    bool m_allowPublisherRenderedAttribution{false};
};

} // namespace ads
