/*
 * Test doubles for the ad tracking interface. DVARecordingAdTracking keeps every call in public
 * vectors in call order. DVAScopedRecordingAdTracking creates one, registers it in its constructor
 * and exposes its fields through operator->.
 */
#pragma once

// A recording double of the ad tracking, registered for the test's lifetime.

#include "ads/loading/DVAAdTracking.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ads {

class DVARecordingAdTracking final : public DVAAdTracking {
public:
    void trackURLs(const std::vector<platform::URL>& urls) override
    {
        std::vector<std::string> texts;
        for (const auto& url : urls)
            texts.push_back(url.absoluteString());
        std::sort(texts.begin(), texts.end());
        // One inner vector per call, so two calls with the same URLs show up as two batches.
        trackedURLs.push_back(std::move(texts));
    }
    void sendDebugSignal(const std::string& adSlotPath, const std::string& debugData) override
    {
        debugSignals.emplace_back(adSlotPath, debugData);
    }
    void pingURLString(const std::string& urlString) override { pings.push_back(urlString); }
    void postJavaScriptNotificationUserInfo(const std::string& name,
                                            const platform::Dictionary& userInfo) override
    {
        notifications.emplace_back(name, userInfo);
    }

    // Each call's URLs, sorted: the sets keep no order.
    std::vector<std::vector<std::string>> trackedURLs;
    std::vector<std::pair<std::string, std::string>> debugSignals;
    std::vector<std::string> pings;
    std::vector<std::pair<std::string, platform::Dictionary>> notifications;
};

class DVAScopedRecordingAdTracking {
public:
    DVAScopedRecordingAdTracking() { DVARegisterAdTracking(m_tracking); }
    DVARecordingAdTracking* operator->() const { return m_tracking.get(); }

private:
    // Declared before m_tracking, so it is constructed first and destroyed last. The constructor
    // body registers the recorder only after both exist.
    DVAScopedNeighbourRegistration<DVAAdTracking> m_registration;
    std::shared_ptr<DVARecordingAdTracking> m_tracking = std::make_shared<DVARecordingAdTracking>();
};

} // namespace ads
