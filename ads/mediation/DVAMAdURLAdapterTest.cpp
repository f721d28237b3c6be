/*
 * Drives the URL-based mediation adapter through banner and interstitial connectors built from a
 * one-entry config. A recording SDK-core page builder and a recording slot fetcher are registered
 * in place of the real ones. Each ask leaves a requester with the builder, and the tests read the
 * parameters it would send, answer as the page would and check what the connector's delegate
 * hears. The fixture's slot loads a request with the keyword "tea" before any test, and results
 * are read only after the main loop is drained.
 */
#include "ads/mediation/DVAMAdURLAdapter.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdNetworkConnectorInterstitial.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The SDK-core page as a requester meets it: it keeps the requesters it is asked for.
class RecordingAdURLBuilder final : public DVASDKCoreAdURLBuilder {
public:
    // Keeps the requester weakly, as it is given; a requester that no longer exists locks to null
    // in lastRequester.
    void buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate> requester) override
    {
        requesters.push_back(std::move(requester));
    }
    std::vector<std::weak_ptr<DVASDKCoreControllerDelegate>> requesters;
};

// The slot's fetch of an ad it was given: what it was asked to complete.
class RecordingFetcher final : public DVASlotAdFetcher {
public:
    // Records the ad and its headers and returns no fetch, so the slot never goes on to load the
    // ad and the test sees only what it was handed.
    std::unique_ptr<DVASlotAdFetch>
    fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                              const std::optional<platform::Dictionary>& headers,
                                              std::weak_ptr<DVASlotAdFetcherDelegate>) override
    {
        ads.push_back(std::move(ad));
        this->headers.push_back(headers);
        return nullptr;
    }
    std::vector<std::shared_ptr<DVAAd>> ads;
    std::vector<std::optional<platform::Dictionary>> headers;
};

// The owner of the waterfall's slot: the controller its networks present from.
class DVAMAdURLAdapterTest : public DVAMMediationTest {
protected:
    void SetUp() override
    {
        DVAMMediationTest::SetUp();
        // Registered before the slot loads its request, so every ask in the test reaches these
        // recorders.
        DVARegisterSDKCoreAdURLBuilder(m_builder);
        DVARegisterSlotAdFetcher(m_fetcher);
        m_slot->setAdUnitID("unit-1");
        m_slot->setOwner(&m_owner);
        DVARequest request;
        // This keyword later appears in the "kw" entry of "request_param", proving the connector's
        // request is passed on.
        request.setKeywords(std::vector<std::string>{"tea"});
        m_slot->loadRequest(request);
        // Lets the slot finish loading before a test asks for an ad.
        platform::drainMainLoop();
    }

    template<typename Connector> std::shared_ptr<Connector> connector()
    {
        // One network, "net-7", served by this adapter, whose "data" object reaches the page as
        // the "data" parameter; each call replaces m_config.
        m_config = DVAMConfigFromJSON(
            R"({"ad_networks": [{"id": "net-7", "adapters": ["DVAMAdURLAdapter"], "data": {"pubid": "p-1", "slot": "top"}}]})");
        auto made = Connector::initWithConfigNetworkConfig(m_config, m_config->adNetworkConfigs().front());
        // Set before setUpAdapter so the adapter's answers reach the recording delegate.
        made->setAdManager(&m_delegate);
        made->setUpAdapter();
        return made;
    }
    static DVAMAdURLAdapter& adapter(DVAMAdNetworkConnector& connector)
    {
        // A reference cast, so a connector holding an adapter of another class throws
        // std::bad_cast rather than yielding null.
        return dynamic_cast<DVAMAdURLAdapter&>(*connector.adapter());
    }
    std::shared_ptr<DVASDKCoreControllerDelegate> lastRequester()
    {
        // The requester of the most recent ask, or null once it no longer exists.
        return m_builder->requesters.back().lock();
    }

    std::shared_ptr<RecordingAdURLBuilder> m_builder = std::make_shared<RecordingAdURLBuilder>();
    std::shared_ptr<RecordingFetcher> m_fetcher = std::make_shared<RecordingFetcher>();
    DVAMScopedAdapterClass m_adapterClass{DVAMAdURLAdapter::adapterClass()};
    DVAMPresentingSlotOwner m_owner;
    std::shared_ptr<DVASlot> m_slot{DVASlot::initWithoutAdView()};
    DVAMRecordingConnectorDelegate m_delegate{m_slot};
    std::shared_ptr<DVAMConfig> m_config;
};

TEST_F(DVAMAdURLAdapterTest, TheCorePageIsAskedWithSevenParametersAndTheBannersShape)
{
    struct Case {
        const char* name;
        std::optional<DVAAdSize> banner;
        int64_t type;
        std::string format;
        std::optional<std::string> smartWidth;
        std::optional<std::string> smartHeight;
    };
    // The full-width flag alone yields smart_w "full" with no smart_h, while only the smart size
    // adds "auto"; an interstitial sends neither frame nor bounds.
    const Case cases[] = {
        {"a standard banner", kDVAAdSizeBanner, 1, "banner", std::nullopt, std::nullopt},
        {"a smart banner", kDVAAdSizeSmartBannerPortrait, 1, "banner", "full", "auto"},
        {"full width, not smart", DVAAdSize{{0, 50}, kDVAAdSizeFlagFullWidth}, 1, "banner", "full",
         std::nullopt},
        {"an interstitial", std::nullopt, 2, "interstitial_mb", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<DVAMAdNetworkConnector> asked;
        if (c.banner) {
            asked = connector<DVAMAdNetworkConnectorBanner>();
            asked->adapter()->getBannerWithSize(*c.banner);
        } else {
            asked = connector<DVAMAdNetworkConnectorInterstitial>();
            asked->adapter()->getInterstitial();
            // The interstitial the adapter builds carries an empty ad unit ID.
            EXPECT_EQ(adapter(*asked).interstitial()->adUnitID(), "");
        }
        auto requester = lastRequester();
        ASSERT_TRUE(requester);
        EXPECT_EQ(requester->requestedAdType(), c.type);
        EXPECT_EQ(requester->adLoadActionTimeRecorder(), nullptr);
        // Set before the parameters are read, so request_id shows the value assigned here.
        requester->setRequestID("req-3");
        auto parameters = requester->requestParameters();
        // Exactly these seven keys in this order; a new or renamed parameter fails every case.
        EXPECT_EQ(parameters.keys(),
                  (std::vector<std::string>{"adid", "data", "doruva-ad-url-mediation", "lat", "network_id",
                                            "request_id", "request_param"}));
        EXPECT_EQ(*parameters.getString("doruva-ad-url-mediation"), "1");
        EXPECT_EQ(*parameters.getString("network_id"), "net-7");
        EXPECT_EQ(*parameters.getString("request_id"), "req-3");
        EXPECT_EQ(parameters.get("data")->asDictionary()->valueForKey("slot").stringValue(), "top");
        const auto& requestParameter = *parameters.get("request_param")->asDictionary();
        EXPECT_EQ(requestParameter.valueForKey("format").stringValue(), c.format);
        EXPECT_NE(requestParameter.valueForKey("kw").description().find("tea"), std::string::npos)
            << "the connector's request";
        auto text = [&](const char* key) {
            const auto* value = requestParameter.getString(key);
            return value ? std::optional(*value) : std::nullopt;
        };
        EXPECT_EQ(text("smart_w"), c.smartWidth);
        EXPECT_EQ(text("smart_h"), c.smartHeight);
        EXPECT_EQ(requestParameter.contains("ad_frame"), c.banner.has_value());
        EXPECT_EQ(requestParameter.contains("ad_bounds"), c.banner.has_value());
    }
}

TEST_F(DVAMAdURLAdapterTest, EachWayThePageFailsEndsTheEntryWithItsCode)
{
    struct Case {
        const char* name;
        std::function<void(DVASDKCoreControllerDelegate&)> answer;
        std::string result;
    };
    // Each way the page ends the ask maps to its own failure code, 1, 3, 4 or 5; an ad URL is
    // refused outright.
    const Case cases[] = {
        {"an ad URL",
         [](auto& page) {
             page.loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
         },
         "failed 1 Adapter can't load ad URL."},
        {"no ad", [](auto& page) { page.loadAdHeaders({}, {}); }, "failed 3 Received empty ad."},
        {"an invalid request", [](auto& page) { page.invalidJavaScriptRequest(); },
         "failed 4 Failed to load ad. Check network connection."},
        {"no page", [](auto& page) { page.failedJavaScriptFile(); },
         "failed 5 Failed to load ad. Check network connection."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each expectation holds only that ask's result.
        m_delegate.results.clear();
        auto asked = connector<DVAMAdNetworkConnectorBanner>();
        asked->adapter()->getBannerWithSize(kDVAAdSizeBanner);
        c.answer(*lastRequester());
        platform::drainMainLoop();
        EXPECT_EQ(m_delegate.results, std::vector<std::string>{c.result});

        // Once told to stop, the page's late answers change nothing.
        m_delegate.results.clear();
        asked = connector<DVAMAdNetworkConnectorBanner>();
        asked->adapter()->getBannerWithSize(kDVAAdSizeBanner);
        // Stopping before the answer arrives means the same answer must then produce no result at
        // all.
        asked->askAdapterToStopBeingDelegate();
        c.answer(*lastRequester());
        platform::drainMainLoop();
        EXPECT_TRUE(m_delegate.results.empty());
    }

    // A second ask of either kind fails with code 0 and leaves the first banner alone.
    m_delegate.results.clear();
    auto asked = connector<DVAMAdNetworkConnectorBanner>();
    asked->adapter()->getBannerWithSize(kDVAAdSizeBanner);
    // Kept to show that the repeated banner ask does not replace the first banner.
    auto* first = adapter(*asked).banner();
    asked->adapter()->getBannerWithSize(kDVAAdSizeBanner);
    asked->adapter()->getInterstitial();
    platform::drainMainLoop();
    // Two failures: one for the repeated banner ask and one for the interstitial asked of an
    // adapter that already holds a banner.
    EXPECT_EQ(m_delegate.results,
              (std::vector<std::string>{"failed 0 Adapter already initialized. Create a new instance.",
                                        "failed 0 Adapter already initialized. Create a new instance."}));
    EXPECT_EQ(adapter(*asked).banner(), first);
    EXPECT_EQ(adapter(*asked).interstitial(), nullptr);
}

TEST_F(DVAMAdURLAdapterTest, TheAdThePageHandsOverIsRenderedAsAMediatedRequest)
{
    auto asked = connector<DVAMAdNetworkConnectorBanner>();
    asked->adapter()->getBannerWithSize(kDVAAdSizeBanner);
    // The page hands over an inline ad with its response headers instead of a URL.
    lastRequester()->loadAdHeaders({{"ad_html", "<p>own ad</p>"}, {"ad_base_url", "https://ads.example/"}},
                                   {{"X-Zeva-Refresh-Rate", "30"}});
    platform::drainMainLoop();
    // No success or failure yet, because the recording fetcher never completes the fetch.
    EXPECT_TRUE(m_delegate.results.empty());
    ASSERT_EQ(m_fetcher->ads.size(), 1u);
    EXPECT_EQ(m_fetcher->ads[0]->adHTML(), "<p>own ad</p>");
    EXPECT_EQ(m_fetcher->headers[0]->valueForKey("X-Zeva-Refresh-Rate").stringValue(), "30");
    auto* banner = adapter(*asked).banner();
    ASSERT_TRUE(banner);
    // The banner's own slot renders the ad as mediated and its reload timer cannot reload it.
    EXPECT_TRUE(banner->slot().isBeingMediated()) << "a mediation response in its place is refused";
    EXPECT_FALSE(banner->slot().reloadTimer().reloadable());
}

} // namespace
} // namespace ads
