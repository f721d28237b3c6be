#pragma once

// Carries "dcache" with "action" "start_cache": an ad asks for the "dcache" URL in "url" to be fetched
// ahead of use by the SDK-core page. Other actions are ignored. Made by the ad-view delegate; main thread
// only.

#include "ads/core/DVADCacheURLLoader.h"
#include "ads/core/DVADMSGHandler.h"

#include <memory>

namespace ads {

class DVADCacheDMSGHandler final : public DVADMSGHandler {
public:
    explicit DVADCacheDMSGHandler(std::weak_ptr<DVASDKCoreController> controller)
        : m_dcacheURLLoader(std::move(controller))
    {
    }

    DVADCacheURLLoader& dcacheURLLoader() { return m_dcacheURLLoader; }

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveDCacheAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveStartCacheAction(DVADMSGAdView*, const platform::Dictionary&);

    DVADCacheURLLoader m_dcacheURLLoader;
};

} // namespace ads
