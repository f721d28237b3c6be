/*
 * Scripted rewarded-video adapter for mediation tests. Both factories of a registered class go
 * through make(), which gives ownership of the new instance to the connector and a watching
 * pointer to the class's record. Each instance reads the shared record when asked, so a test may
 * change the scripted answer between requests. Every report to the connector passes through
 * withConnector, which drops it once the connector is gone or the adapter was told to stop.
 */
#pragma once

// Test support (ads_mediation_testsupport; never linked into the app): a rewarded video adapter whose
// answers a test scripts, as DVAMTestAdapter is for the other kinds. Each registered test class keeps
// a record of its instances and of what they were asked ("set up", "set up for N entries", "request",
// "present", "stop loading", "stop"); an instance finishes its set-up at once, fails it, or leaves it
// pending, and answers a load with a fill, a no-fill, a network error or nothing. Tests drive the
// presented ad's events through the instance. Main thread only.

#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkConnector.h"
#include "ads/mediation/DVAMTestAdapter.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

// Succeeds and Fails end the set-up inside setUp(); Pending leaves it until the test calls
// finishSetUp.
enum class DVAMTestSetUp { Succeeds, Fails, Pending };

class DVAMTestRewardedAdapter;

// Shared by the class registration and every instance it makes; `calls` gathers entries from all
// instances in the order they happened.
struct DVAMTestRewardedAdapterRecord {
    DVAMTestSetUp setUp{DVAMTestSetUp::Succeeds};
    DVAMTestAdapterAnswer answer{DVAMTestAdapterAnswer::Fill};
    std::vector<std::string> calls;
    // These expire when the connector destroys the instance they watch.
    std::vector<std::weak_ptr<DVAMTestRewardedAdapter>> instances;

    DVAMTestRewardedAdapter* lastInstance() const
    {
        // The raw pointer stays valid after the temporary shared_ptr is released, because the
        // instance's own m_self holds the same control block.
        return instances.empty() ? nullptr : instances.back().lock().get();
    }
};

class DVAMTestRewardedAdapter final : public DVAMRewardBasedVideoAdNetworkAdapter {
public:
    DVAMTestRewardedAdapter(std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector,
                            std::shared_ptr<DVAMTestRewardedAdapterRecord> record)
        : m_connector(std::move(connector)), m_record(std::move(record))
    {
    }

    // Registers the rewarded interface with two factories, a plain one and one given the
    // configuration's credential entries.
    static DVAMAdapterClass adapterClass(std::string name,
                                         const std::shared_ptr<DVAMTestRewardedAdapterRecord>& record)
    {
        return {.name = std::move(name),
                .interface = DVAMAdapterInterface::RewardBasedVideoAdNetworkAdapter,
                .adapterVersion = "test-1",
                .networkExtrasClassName = "DVAMTestNetworkExtras",
                .makeRewardBasedVideoAdapter =
                    [record](std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector) {
                        return make(std::move(connector), record);
                    },
                .makeRewardBasedVideoAdapterWithCredentials =
                    [record](std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector,
                             std::vector<platform::Dictionary> credentials) {
                        // Recorded before the instance is made, so "for N entries" comes before
                        // that instance's "set up".
                        record->calls.push_back("for " + std::to_string(credentials.size()) + " entries");
                        return make(std::move(connector), record);
                    }};
    }

    void setUp() override
    {
        m_record->calls.push_back("set up");
        // A Pending set-up records the call and reports nothing, leaving the connector waiting.
        if (m_record->setUp != DVAMTestSetUp::Pending)
            finishSetUp(m_record->setUp == DVAMTestSetUp::Succeeds);
    }
    // Answers synchronously, inside the call. Nothing never answers, which lets the waterfall's
    // timeout decide.
    void requestRewardBasedVideoAd() override
    {
        m_record->calls.push_back("request");
        withConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
            switch (m_record->answer) {
            case DVAMTestAdapterAnswer::Fill:
                return connector.adapterDidReceiveRewardBasedVideoAd(*this);
            case DVAMTestAdapterAnswer::NoFill:
                return connector.adapterDidFailToLoadRewardBasedVideoAdwithError(
                    *this, DVAMTestAdapter::noFillError());
            case DVAMTestAdapterAnswer::NetworkError:
                return connector.adapterDidFailToLoadRewardBasedVideoAdwithError(
                    *this, DVAMTestAdapter::networkError());
            case DVAMTestAdapterAnswer::Nothing:
                return;
            }
        });
    }
    void presentRewardBasedVideoAdWithRootViewController(platform::ViewController&) override
    {
        m_record->calls.push_back("present");
    }
    // After this, every report through withConnector is dropped, including later calls to
    // finishSetUp and playToTheEnd.
    void stopBeingDelegate() override
    {
        m_record->calls.push_back("stop");
        m_stopped = true;
    }
    // Only recorded; unlike stopBeingDelegate, it does not silence the instance.
    void stopLoadingRewardBasedVideoAd() override { m_record->calls.push_back("stop loading"); }

    // Public so a test can end a pending set-up. A failed set-up is reported with the test
    // network's error.
    void finishSetUp(bool succeeded)
    {
        withConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
            if (succeeded)
                connector.adapterDidSetUpRewardBasedVideoAd(*this);
            else
                connector.adapterDidFailToSetUpRewardBasedVideoAdWithError(*this,
                                                                           DVAMTestAdapter::networkError());
        });
    }
    // The presented ad's life: opened, played to the end with its reward, closed.
    void playToTheEnd(std::optional<DVAAdReward> reward)
    {
        withConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
            connector.adapterDidOpenRewardBasedVideoAd(*this);
            connector.adapterDidStartPlayingRewardBasedVideoAd(*this);
            connector.adapterDidCompletePlayingRewardBasedVideoAd(*this);
            // A nullopt reward is passed on unchanged, leaving the choice of reward to the
            // waterfall.
            connector.adapterDidRewardUserWithReward(*this, std::move(reward));
            connector.adapterDidCloseRewardBasedVideoAd(*this);
        });
    }
    void click()
    {
        withConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
            connector.adapterDidGetAdClick(*this);
        });
    }
    void changeMetadata(platform::Dictionary metadata)
    {
        withConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
            connector.adapterDidReceiveAdMetadataChange(*this, std::move(metadata));
        });
    }

private:
    // Shared by both factories, so every instance is recorded in the same way.
    static std::unique_ptr<DVAMRewardBasedVideoAdNetworkAdapter>
    make(std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector,
         const std::shared_ptr<DVAMTestRewardedAdapterRecord>& record)
    {
        // The connector owns its adapter; the record only watches it.
        auto adapter = std::make_unique<DVAMTestRewardedAdapter>(std::move(connector), record);
        // The no-op deleter means this shared_ptr owns nothing. m_self keeps its control block
        // alive while the adapter lives, so the record's weak_ptr expires exactly when the
        // connector destroys the adapter.
        auto watched =
            std::shared_ptr<DVAMTestRewardedAdapter>(adapter.get(), [](DVAMTestRewardedAdapter*) {});
        adapter->m_self = watched;
        record->instances.push_back(watched);
        return adapter;
    }

    // The connector is locked for the length of the call, so it cannot disappear while `work`
    // runs.
    template<typename Work> void withConnector(Work work)
    {
        auto connector = m_connector.lock();
        if (connector && !m_stopped)
            work(*connector);
    }

    // Weak, so the adapter never keeps its owning connector alive.
    std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> m_connector;
    std::shared_ptr<DVAMTestRewardedAdapterRecord> m_record;
    std::shared_ptr<DVAMTestRewardedAdapter> m_self;
    bool m_stopped{false};
};

} // namespace ads
