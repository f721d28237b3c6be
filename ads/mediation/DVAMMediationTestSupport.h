#pragma once

// Test support (ads_mediation_testsupport): what stands around a connector or a waterfall in the
// mediation tests. A loopback ad server whose sinks count the mediation pings, with the mediation
// library registered against it; a slot owner that records its screen events; and helpers that read
// a mediation response. Main thread only.

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMConnectorDelegate.h"
#include "ads/mediation/DVAMediationRegistration.h"
#include "ads/mediation/DVAScopedMediationRegistration.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// A mediation response read from JSON, with "{{base}}" standing for the loopback server.
inline std::shared_ptr<DVAMConfig> DVAMConfigFromJSON(std::string json, const std::string& baseURL = "")
{
    for (std::size_t found = json.find("{{base}}"); found != std::string::npos; found = json.find("{{base}}"))
        json.replace(found, 8, baseURL);
    auto decoded = dva_decodedJSONObject(json);
    EXPECT_FALSE(decoded.isError()) << json;
    if (decoded.isError() || !decoded->isDictionary())
        return nullptr;
    auto config = DVAMConfig::initWithAppKeyConfigDict("unit-1", *decoded->asDictionary());
    EXPECT_FALSE(config.isError()) << json;
    return config.isError() ? nullptr : config.releaseValue();
}

// Records the slot's screen events in the order told.
class DVAMRecordingSlotEvents final : public platform::Weakable, public DVASlotOwner {
public:
    void slotWillPresentScreen(DVASlot&) override { events.push_back("will present"); }
    void slotWillDismissScreen(DVASlot&) override { events.push_back("will dismiss"); }
    void slotDidDismissScreen(DVASlot&) override { events.push_back("did dismiss"); }
    void slotWillLeaveApplication(DVASlot&) override { events.push_back("will leave"); }

    std::vector<std::string> events;
};

// A slot's owner that names the controller ads are presented from, as a screen's ad does.
class DVAMPresentingSlotOwner final : public platform::Weakable, public DVASlotOwner {
public:
    platform::ViewController* rootViewController() const override { return &controller; }
    mutable platform::ViewController controller;
};

// What the waterfall is told by a connector, in the order told.
class DVAMRecordingConnectorDelegate final : public platform::Weakable, public DVAMConnectorDelegate {
public:
    explicit DVAMRecordingConnectorDelegate(std::shared_ptr<DVASlot> slot) : m_slot(std::move(slot)) {}

    std::shared_ptr<DVASlot> slot() const override { return m_slot; }
    void adRequestReturnsFromConnectorWithView(DVAMAdNetworkConnector&,
                                               std::unique_ptr<platform::View> view) override
    {
        results.push_back("view");
        views.push_back(std::move(view));
    }
    void adRequestReturnsFromConnectorWithInterstitial(DVAMAdNetworkConnector&) override
    {
        results.push_back("interstitial");
    }
    void adRequestFailedFromConnectorWithError(DVAMAdNetworkConnector&, const platform::Error& error) override
    {
        results.push_back("failed " + std::to_string(error.code()) + " " + error.localizedDescription());
    }
    void adRequestReturnsFromConnectorWithMediatedAd(DVAMAdNetworkConnector&,
                                                     std::shared_ptr<DVAMediatedAd> ad) override
    {
        results.push_back("mediated ad");
        mediatedAds.push_back(std::move(ad));
    }
    bool connectorShouldReturnMediatedAd(DVAMAdNetworkConnector&) override { return returnsMediatedAds; }

    bool returnsMediatedAds{false};
    std::vector<std::shared_ptr<DVAMediatedAd>> mediatedAds;

    std::vector<std::string> results;
    std::vector<std::unique_ptr<platform::View>> views;

private:
    std::shared_ptr<DVASlot> m_slot;
};

// The loopback server and the mediation library registered with it as the ad server; settings and
// registrations go back to what they were when the fixture goes.
class DVAMMediationTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto started = adserver::AdServer::start({});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
        auto adServer = DVAAdServer::parse(m_server->baseURL());
        ASSERT_FALSE(adServer.isError());
        registerMediation(adServer.value());
    }

    void TearDown() override
    {
        // Pings still on their way finish before the server goes.
        EXPECT_TRUE(
            platform::spinUntil([] { return platform::Application::shared().backgroundTaskCount() == 0; }));
        platform::drainMainLoop();
    }

    // Hits of a sink path with any query.
    std::size_t sinkHits(std::string_view path) const
    {
        std::size_t hits = 0;
        for (const auto& [pathAndQuery, count] : m_server->sinkCounts())
            if (pathAndQuery.substr(0, pathAndQuery.find('?')) == path)
                hits += count;
        return hits;
    }
    // The queries of a sink path, in no particular order, one per hit.
    std::vector<std::string> sinkQueries(std::string_view path) const
    {
        std::vector<std::string> queries;
        for (const auto& request : m_server->requestsForPath(path))
            queries.push_back(request.query.value_or(""));
        return queries;
    }
    // Lets the pings sent so far reach the server.
    bool waitForSinkHits(std::string_view path, std::size_t hits) const
    {
        return platform::spinUntil([&] {
            return sinkHits(path) >= hits && platform::Application::shared().backgroundTaskCount() == 0;
        });
    }

    DVAScopedSettings m_settings;
    DVAScopedRegistrations m_registrations;
    DVAScopedMediationRegistration m_mediationRegistration;
    std::unique_ptr<adserver::AdServer> m_server;
};

} // namespace ads
