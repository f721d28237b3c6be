/*
 * A test double for the SDK-core dmsg handler's delegate. It appends every constants dictionary
 * and every result request ID it receives, in arrival order, so a test can compare them after
 * sending messages. Every other callback is an empty override.
 */
#pragma once

// Keeps the constants and the request IDs of the results the core page delivers; the ad road's
// answers and the page's refresh requests are not what the tests using it look at. Main thread only.

#include "ads/core/DVASDKCoreDMSGHandler.h"

#include <string>
#include <vector>

namespace ads {

class DVARecordingSDKCoreDMSGHandlerDelegate : public DVASDKCoreDMSGHandlerDelegate {
public:
    void SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                               const platform::Dictionary& delivered) override
    {
        // Each delivery is appended rather than replacing the last one, so two deliveries leave
        // two entries; a test that expects one delivery checks the size.
        constants.push_back(delivered);
    }
    void SDKCoreDMSGHandlerDidReceiveResultActionWithRequestIDArguments(DVASDKCoreDMSGHandler&,
                                                                        const std::string& requestID,
                                                                        const platform::Dictionary&) override
    {
        // Only the request ID is kept and the result's arguments are dropped, so a test can check
        // which requests were answered but not with what.
        results.push_back(requestID);
    }
    void SDKCoreDMSGHandlerLoadAdURLWithRequestIDParameters(DVASDKCoreDMSGHandler&, const std::string&,
                                                            const platform::Dictionary&) override
    {
    }
    void SDKCoreDMSGHandlerLoadAdWithRequestIDParameters(DVASDKCoreDMSGHandler&, const std::string&,
                                                         const platform::Dictionary&) override
    {
    }
    void SDKCoreDMSGHandlerDidReceiveInvalidAdWithRequestIDParameters(DVASDKCoreDMSGHandler&,
                                                                      const std::string&,
                                                                      const platform::Dictionary&) override
    {
    }
    void SDKCoreDMSGHandlerDidReceiveSDKCoreUpdateNotification(DVASDKCoreDMSGHandler&) override {}
    void SDKCoreDMSGHandlerDidReceivePauseSDKCoreRefreshAction(DVASDKCoreDMSGHandler&) override {}
    void SDKCoreDMSGHandlerDidReceiveResumeSDKCoreRefreshAction(DVASDKCoreDMSGHandler&) override {}

    // Public so a test reads them directly; both start empty and grow only through the two
    // recording callbacks above.
    std::vector<platform::Dictionary> constants;
    std::vector<std::string> results;
};

} // namespace ads
