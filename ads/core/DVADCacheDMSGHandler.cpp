/*
 * Routes a "dcache" message's "start_cache" sub-action to a prefetch through the handler's own
 * loader, which asks the SDK-core page and never waits for its answer.
 */
#include "ads/core/DVADCacheDMSGHandler.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVADCacheDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"dcache", method(&DVADCacheDMSGHandler::adViewDidReceiveDCacheAction)},
    };
    return &table;
}

void DVADCacheDMSGHandler::adViewDidReceiveDCacheAction(DVADMSGAdView* adView,
                                                        const platform::Dictionary& parameters)
{
    // The sub-action is picked by the "action" parameter; any other value, or none, leads to no
    // request.
    static const ActionTable subActions{
        {"start_cache", method(&DVADCacheDMSGHandler::adViewDidReceiveStartCacheAction)},
    };
    performSubAction(subActions, "action", adView, parameters);
}

void DVADCacheDMSGHandler::adViewDidReceiveStartCacheAction(DVADMSGAdView*,
                                                            const platform::Dictionary& parameters)
{
    auto url = URLFromParams(parameters, "url");
    // The scheme is compared as it was sent: "DCACHE:" is not ours.
    if (!url || url->scheme() != "dcache")
        return;
    // prefetchDCacheURL passes no completion, so the handler never hears the page's answer.
    m_dcacheURLLoader.prefetchDCacheURL(*url);
}

} // namespace ads
