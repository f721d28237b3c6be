#include "ads/loading/DVASlot.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace ads {
namespace {

// Records every requester; the test answers them.
class RecordingAdURLBuilder : public DVASDKCoreAdURLBuilder {
public:
    void buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate> requester) override
    {
        requesters.push_back(std::move(requester));
    }
    std::vector<std::weak_ptr<DVASDKCoreControllerDelegate>> requesters;
};

class RecordingFetcher : public DVASlotAdFetcher {
public:
    struct Fetch : DVASlotAdFetch {
        explicit Fetch(RecordingFetcher& fetcher) : fetcher(fetcher) {}
        void cancel() override { ++fetcher.cancels; }
        RecordingFetcher& fetcher;
    };
    std::unique_ptr<DVASlotAdFetch> fetchAdURLHeadersDelegate(const platform::URL& url, const platform::Dictionary&,
                                                              std::weak_ptr<DVASlotAdFetcherDelegate> delegate) override
    {
        urls.push_back(url.absoluteString());
        delegates.push_back(std::move(delegate));
        return std::make_unique<Fetch>(*this);
    }
    std::vector<std::string> urls;
    std::vector<std::weak_ptr<DVASlotAdFetcherDelegate>> delegates;
    int cancels{0};
};

class RecordingOwner final : public DVASlotDelegate, public DVASlotAdLoadDelegate {
public:
    bool slotShouldLoadRequestError(DVASlot&, const DVARequest&, std::optional<platform::Error>& error) override
    {
        error = refusal;
        return allowsLoad;
    }
    bool slotShouldPreemptInProgressRequest(DVASlot&) override { return preempts; }
    void slotWillLoadAdWithRequest(DVASlot&, const DVARequest&) override { ++willLoad; }
    void slotFinishedLoadingAdContent(DVASlot&) override { ++finished; }
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override
    {
        failures.push_back(error);
    }

    bool allowsLoad{true};
    std::optional<platform::Error> refusal;
    bool preempts{false};
    int willLoad{0};
    int finished{0};
    std::vector<platform::Error> failures;
};

// One slot with its owner and recording neighbours, registered while it lives.
struct SlotFixture {
    SlotFixture()
    {
        DVARegisterSDKCoreAdURLBuilder(m_builder);
        DVARegisterSlotAdFetcher(m_fetcher);
        m_slot->setSlotDelegate(&m_owner);
        m_slot->setAdLoadDelegate(&m_owner);
    }
    ~SlotFixture()
    {
        DVARegisterSDKCoreAdURLBuilder(nullptr);
        DVARegisterSlotAdFetcher(nullptr);
        DVAApplication::sharedInstance().didBecomeActive();
    }

    void load() { m_slot->loadRequest(DVARequest()); }
    DVASDKCoreControllerDelegate& lastRequester()
    {
        auto requester = m_builder->requesters.back().lock();
        EXPECT_TRUE(requester);
        return *requester;
    }
    std::vector<int64_t> failureCodes() const
    {
        std::vector<int64_t> codes;
        for (auto& failure : m_owner.failures)
            codes.push_back(failure.code());
        return codes;
    }

    std::shared_ptr<RecordingAdURLBuilder> m_builder{std::make_shared<RecordingAdURLBuilder>()};
    std::shared_ptr<RecordingFetcher> m_fetcher{std::make_shared<RecordingFetcher>()};
    RecordingOwner m_owner;
    std::shared_ptr<DVASlot> m_slot{DVASlot::create()};
};

class DVASlotTest : public testing::Test, public SlotFixture {};

TEST(DVASlotStatesTest, LoadRoadMovesThroughItsStates)
{
    struct Case {
        const char* name;
        std::function<void(SlotFixture&)> drive;
        DVASlotState state;
        std::vector<int64_t> failureCodes;
        std::size_t fetches;
    };
    const Case cases[] = {
        {"new slot", [](SlotFixture&) {}, DVASlotState::Idle, {}, 0},
        {"ad URL requested", [](SlotFixture& test) { test.load(); }, DVASlotState::AdURLRequested, {}, 0},
        {"ad URL answered",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad?id=1"}});
         },
         DVASlotState::FetchingAd, {}, 1},
        {"page answered errors",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().loadAdURLWithParameters({{"errors", platform::Array{"bad"}}});
         },
         DVASlotState::Failed, {kDVAErrorInvalidRequest}, 0},
        {"ad URL not http(s)",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().loadAdURLWithParameters({{"url", "file:///etc/passwd"}});
         },
         DVASlotState::Failed, {kDVAErrorReceivedInvalidResponse}, 0},
        {"invalid script request",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().invalidJavaScriptRequest();
         },
         DVASlotState::Failed, {kDVAErrorInvalidRequest}, 0},
        {"core script failed",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().failedJavaScriptFile();
         },
         DVASlotState::SDKCoreFailed, {kDVAErrorNetworkError}, 0},
        {"no core controller registered",
         [](SlotFixture& test) {
             DVARegisterSDKCoreAdURLBuilder(nullptr);
             test.load();
         },
         DVASlotState::SDKCoreFailed, {kDVAErrorNetworkError}, 0},
        {"fetch failed",
         [](SlotFixture& test) {
             test.load();
             test.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
             test.m_fetcher->delegates.back().lock()->adFetcherDidFailToFetchAdWithErrorResponseCode(
                 DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), 204);
         },
         DVASlotState::Failed, {kDVAErrorNoFill}, 1},
        {"load cancelled",
         [](SlotFixture& test) {
             test.load();
             test.m_slot->cancelLoad();
         },
         DVASlotState::Idle, {}, 0},
        {"invalidated",
         [](SlotFixture& test) {
             test.load();
             test.m_slot->invalidate();
         },
         DVASlotState::Invalidated, {}, 0},
        {"failure after invalidation stays invalidated",
         [](SlotFixture& test) {
             test.load();
             test.m_slot->invalidate();
             test.lastRequester().invalidJavaScriptRequest();
         },
         DVASlotState::Invalidated, {kDVAErrorInvalidRequest}, 0},
        {"no future actions",
         [](SlotFixture& test) {
             test.m_slot->cancelPendingAndFutureActions();
             test.load();
         },
         DVASlotState::Invalidated, {}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture;
        test.drive(fixture);
        EXPECT_EQ(fixture.m_slot->state(), test.state);
        EXPECT_EQ(fixture.failureCodes(), test.failureCodes);
        EXPECT_EQ(fixture.m_fetcher->urls.size(), test.fetches);
    }
}

TEST(DVASlotStatesTest, LoadGateAsksTheOwnerAndTheApplication)
{
    struct Case {
        const char* name;
        DVASlotState from;
        bool preempts;
        bool allowsLoad;
        bool background;
        bool starts;
        std::vector<int64_t> failureCodes;
    };
    const Case cases[] = {
        {"idle", DVASlotState::Idle, false, true, false, true, {}},
        {"after a failure", DVASlotState::Failed, false, true, false, true, {}},
        {"after the core failed", DVASlotState::SDKCoreFailed, false, true, false, true, {}},
        {"in flight, owner keeps it", DVASlotState::AdURLRequested, false, true, false, false, {}},
        {"in flight, owner preempts", DVASlotState::AdURLRequested, true, true, false, true, {}},
        {"fetching, owner preempts", DVASlotState::FetchingAd, true, true, false, true, {}},
        {"owner refuses", DVASlotState::Idle, false, false, false, false, {kDVAErrorInvalidRequest}},
        {"app in background", DVASlotState::Idle, false, true, true, false, {kDVAErrorInternalError}},
        {"invalidated", DVASlotState::Invalidated, true, true, false, false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture;
        switch (test.from) {
        case DVASlotState::AdURLRequested:
            fixture.load();
            break;
        case DVASlotState::FetchingAd:
            fixture.load();
            fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
            break;
        case DVASlotState::Failed:
            fixture.load();
            fixture.lastRequester().invalidJavaScriptRequest();
            break;
        case DVASlotState::SDKCoreFailed:
            fixture.load();
            fixture.lastRequester().failedJavaScriptFile();
            break;
        case DVASlotState::Invalidated:
            fixture.m_slot->invalidate();
            break;
        default:
            break;
        }
        ASSERT_EQ(fixture.m_slot->state(), test.from);
        fixture.m_owner.failures.clear();
        fixture.m_owner.preempts = test.preempts;
        fixture.m_owner.allowsLoad = test.allowsLoad;
        if (test.background) {
            DVAApplication::sharedInstance().appDidFinishLaunching();
            DVAApplication::sharedInstance().didEnterBackground();
        }
        auto requestsBefore = fixture.m_builder->requesters.size();

        fixture.load();

        EXPECT_EQ(fixture.m_builder->requesters.size() > requestsBefore, test.starts);
        EXPECT_EQ(fixture.m_slot->state(), test.starts ? DVASlotState::AdURLRequested : test.from);
        EXPECT_EQ(fixture.failureCodes(), test.failureCodes);
    }
}

TEST_F(DVASlotTest, OwnersOwnRefusalIsReportedAsGiven)
{
    m_owner.allowsLoad = false;
    m_owner.refusal = platform::Error("com.example.owner", 42, "Not now.");
    load();
    ASSERT_EQ(m_owner.failures.size(), 1u);
    EXPECT_EQ(m_owner.failures[0], *m_owner.refusal);
}

TEST_F(DVASlotTest, PreemptingALoadCancelsItsFetchAndStartsANewRequest)
{
    m_owner.preempts = true;
    load();
    lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
    load();
    EXPECT_EQ(m_fetcher->cancels, 1);
    EXPECT_EQ(m_builder->requesters.size(), 2u);
    EXPECT_EQ(m_owner.willLoad, 2);
    EXPECT_TRUE(m_owner.failures.empty());
}

TEST_F(DVASlotTest, LoadAskedOffTheMainThreadRunsOnIt)
{
    std::thread([slot = m_slot] { slot->loadNextRequestWithAutoRefresh(true); }).join();
    EXPECT_TRUE(m_builder->requesters.empty());
    ASSERT_TRUE(platform::spinUntil([&] { return !m_builder->requesters.empty(); }));
    EXPECT_TRUE(m_slot->hasAutoRefreshed());
    EXPECT_EQ(m_slot->state(), DVASlotState::AdURLRequested);
}

TEST_F(DVASlotTest, RequesterBookkeepingIsOneEntryPerSlot)
{
    auto& application = DVAApplication::sharedInstance();
    m_owner.preempts = true;
    auto before = application.currentAdRequestCount();
    load();
    load();
    EXPECT_EQ(application.currentAdRequestCount(), before + 1);
    lastRequester().invalidJavaScriptRequest();
    ASSERT_TRUE(platform::spinUntil([&] { return application.currentAdRequestCount() == before; }));
}

TEST_F(DVASlotTest, DescriptionNamesTheAdUnit)
{
    m_slot->setAdUnitID("/6499/example/banner");
    EXPECT_EQ(m_slot->description().rfind("<DVASlot: 0x", 0), 0u);
    EXPECT_TRUE(m_slot->description().ends_with(">\nad unit ID:/6499/example/banner"));
}

} // namespace
} // namespace ads
