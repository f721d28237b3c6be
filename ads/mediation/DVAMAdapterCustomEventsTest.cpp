/*
 * Tests the custom-events adapter with three publisher classes registered as "PubBanner",
 * "PubInterstitial" and "PubNative", whose factories all write into one shared CustomEventLog. The
 * fixture's ask builds a one-entry config naming the adapter, creates a connector of the chosen
 * kind, asks for an ad and drains the main loop. Results are then read from the recording
 * delegate. The slot loads a request carrying custom-event extras for labels "a" and "b", which a
 * custom event receives through its entry's label.
 */
#include "ads/mediation/DVAMAdapterCustomEvents.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/mediation/DVACustomEventExtras.h"
#include "ads/mediation/DVACustomEventRequest.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdNetworkConnectorInterstitial.h"
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMediatedNativeAd.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// What the publisher's custom events were asked, shared by every instance the test's classes make.
struct CustomEventLog {
    // Each request as one line of text, in order; cases check that it stays empty when no custom
    // event should have been asked.
    std::vector<std::string> calls;
    // The additional parameters of the last banner request, which are empty when the entry has no
    // label.
    std::optional<platform::Dictionary> extras;
    // Makes the banner answer with a view inside its own request call.
    bool answerAtOnce{false};
    // The interstitial answers in the older form, which passes its ad too.
    bool answerWithTheAd{false};
};

class BannerEvent final : public DVACustomEventBanner {
public:
    explicit BannerEvent(CustomEventLog& log) : m_log(log) {}
    void requestBannerAdParameterLabelRequest(const DVAAdSize& adSize,
                                              const std::optional<std::string>& parameter,
                                              const std::optional<std::string>& label,
                                              const DVACustomEventRequest& request) override
    {
        // Only the width is logged, as an int, so a 320 by 50 ask logs 320.
        m_log.calls.push_back("banner " + std::to_string(static_cast<int>(adSize.size.width)) + " " +
                              parameter.value_or("(none)") + " " + label.value_or("(none)"));
        m_log.extras = request.additionalParameters();
        // Lets a test drive the delegate of the banner event most recently asked.
        s_last = this;
        if (m_log.answerAtOnce)
            delegate()->customEventBannerDidReceiveAd(*this, std::make_unique<platform::View>());
    }
    static inline BannerEvent* s_last = nullptr;

private:
    CustomEventLog& m_log;
};

class InterstitialEvent final : public DVACustomEventInterstitial {
public:
    explicit InterstitialEvent(CustomEventLog& log) : m_log(log) {}
    void requestInterstitialAdWithParameterLabelRequest(const std::optional<std::string>& parameter,
                                                        const std::optional<std::string>& label,
                                                        const DVACustomEventRequest&) override
    {
        m_log.calls.push_back("interstitial " + parameter.value_or("(none)") + " " +
                              label.value_or("(none)"));
        // The interstitial always answers inside the request, in one of its two forms.
        if (m_log.answerWithTheAd)
            delegate()->customEventInterstitialDidReceiveAd(
                *this, platform::Value::object(std::make_shared<std::string>("network interstitial"),
                                               "NetworkInterstitial"));
        else
            delegate()->customEventInterstitialDidReceiveAd(*this);
    }
    void presentFromRootViewController(platform::ViewController&) override
    {
        m_log.calls.push_back("present");
    }

private:
    CustomEventLog& m_log;
};

// A native custom event that answers with a native ad at once.
class NativeEvent final : public DVACustomEventNativeAd {
public:
    explicit NativeEvent(CustomEventLog& log) : m_log(log) {}
    void requestNativeAdWithParameterRequestAdTypesOptionsRootViewController(
        const std::optional<std::string>& parameter, const DVACustomEventRequest&,
        const std::vector<std::string>& adTypes,
        const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>&, platform::ViewController*) override
    {
        m_log.calls.push_back("native " + parameter.value_or("(none)") + " " +
                              std::to_string(adTypes.size()));
        // Answers inside the request, after the number of ad types asked for is logged.
        delegate()->customEventNativeAdDidReceiveMediatedNativeAd(*this,
                                                                  std::make_shared<DVAMAdapterNativeAd>());
    }
    // handlesUserImpressions keeps the base answer, which the tests expect to be false.
    bool handlesUserClicks() const override { return true; }

private:
    CustomEventLog& m_log;
};

class DVAMAdapterCustomEventsTest : public DVAMMediationTest {
protected:
    DVAMAdapterCustomEventsTest()
    {
        // Each factory captures this fixture, so every instance it makes writes to m_log.
        DVAMAdapterCustomEvents::registerCustomEventClass(
            "PubBanner", [this] { return std::make_unique<BannerEvent>(m_log); });
        DVAMAdapterCustomEvents::registerCustomEventClass(
            "PubInterstitial", [this] { return std::make_unique<InterstitialEvent>(m_log); });
        DVAMAdapterCustomEvents::registerCustomEventClass(
            "PubNative", [this] { return std::make_unique<NativeEvent>(m_log); });
    }
    ~DVAMAdapterCustomEventsTest() override
    {
        // Removed again so the shared registry keeps no factory that captures a destroyed fixture.
        for (const char* name : {"PubBanner", "PubInterstitial", "PubNative"})
            DVAMAdapterRegistry::sharedInstance().unregisterAdapterClass(name);
    }

    void SetUp() override
    {
        DVAMMediationTest::SetUp();
        m_slot->setAdUnitID("unit-1");
        auto extras = std::make_shared<DVACustomEventExtras>();
        // An entry with label "b" gets the blue extras, and one with no label gets none.
        extras->setExtrasForLabel(platform::Dictionary{{"colour", "red"}}, "a");
        extras->setExtrasForLabel(platform::Dictionary{{"colour", "blue"}}, "b");
        DVARequest request;
        request.registerAdNetworkExtras(extras);
        // Registered on the slot's request before any ask, so each connector's custom-event
        // request can reach them.
        m_slot->loadRequest(request);
        platform::drainMainLoop();
    }

    // The connector of a one-entry response served by the custom-events adapter, asked for an ad of its
    // kind; what the waterfall heard after a turn of the main loop.
    template<typename Connector> std::shared_ptr<Connector> ask(const std::string& data)
    {
        // The entry's data is spliced in as raw JSON; the click URL's {{base}} is filled with the
        // test server's address so click pings can be counted at its sink.
        m_config = DVAMConfigFromJSON(
            R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterCustomEvents"], "data": )" + data +
                R"(, "clickurl": ["{{base}}/sink/click"]}]})",
            m_server->baseURL());
        auto connector =
            Connector::initWithConfigNetworkConfig(m_config, m_config->adNetworkConfigs().front());
        connector->setAdManager(&m_delegate);
        connector->setUpAdapter();
        // A 320 by 50 banner type, replaced by the interstitial type for an interstitial
        // connector; a native connector ignores it.
        std::optional<DVAAdType> type = DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50}));
        if constexpr (std::is_same_v<Connector, DVAMAdNetworkConnectorInterstitial>)
            type = DVAAdType::interstitialAdType();
        if constexpr (std::is_same_v<Connector, DVAMAdNetworkConnectorNativeAd>)
            connector->adapter()->getNativeAdWithAdTypesOptions({"1", "2"}, {});
        else
            connector->getAdFromAdapterWithType(type);
        platform::drainMainLoop();
        return connector;
    }

    CustomEventLog m_log;
    DVAMScopedAdapterClass m_adapter{DVAMAdapterCustomEvents::adapterClass()};
    std::shared_ptr<DVASlot> m_slot{DVASlot::initWithoutAdView()};
    DVAMRecordingConnectorDelegate m_delegate{m_slot};
    std::shared_ptr<DVAMConfig> m_config;
};

TEST_F(DVAMAdapterCustomEventsTest, EntriesThatNameNoUsableCustomEventFailWithTextsThatSaySo)
{
    enum class Kind { Banner, Interstitial, Native };
    struct Case {
        const char* name;
        Kind kind;
        const char* data;
        std::string failure;
        bool logged;
    };
    // Every case fails with code 1, and only a missing class name goes unlogged.
    const Case cases[] = {
        {"no class name", Kind::Banner, R"({"parameter": "p"})", "No class name for the Custom Event.",
         false},
        {"no such class", Kind::Interstitial, R"({"class_name": "PubMissing"})",
         "Cannot find Custom Event class named PubMissing.", true},
        {"a class registered as an adapter is no custom event", Kind::Banner,
         R"({"class_name": "DVAMAdapterCustomEvents"})",
         "Cannot find Custom Event class named DVAMAdapterCustomEvents.", true},
        {"an interstitial class asked for a banner", Kind::Banner, R"({"class_name": "PubInterstitial"})",
         "Custom Event class PubInterstitial does not conform to the DVACustomEventBanner protocol.", true},
        {"a banner class asked for an interstitial", Kind::Interstitial, R"({"class_name": "PubBanner"})",
         "Custom Event class PubBanner does not conform to the DVACustomEventInterstitial protocol.", true},
        {"a banner class asked for a native ad", Kind::Native, R"({"class_name": "PubBanner"})",
         "Custom event class PubBanner doesn't implement method "
         "requestNativeAdWithParameterRequestAdTypesOptionsRootViewController.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DVARecordedLog log;
        m_delegate.results.clear();
        if (c.kind == Kind::Banner)
            ask<DVAMAdNetworkConnectorBanner>(c.data);
        else if (c.kind == Kind::Interstitial)
            ask<DVAMAdNetworkConnectorInterstitial>(c.data);
        else
            ask<DVAMAdNetworkConnectorNativeAd>(c.data);
        EXPECT_EQ(m_delegate.results, std::vector<std::string>{"failed 1 " + c.failure});
        EXPECT_EQ(log.text().find(c.failure) != std::string::npos, c.logged) << log.text();
        // Even where a class is made but is of the wrong kind, it is destroyed without being
        // asked.
        EXPECT_TRUE(m_log.calls.empty());
    }

    // A native ask through a connector of another kind.
    DVARecordedLog log;
    m_delegate.results.clear();
    // This banner ask of PubNative fails by itself; its result is cleared before the native ask.
    auto connector = ask<DVAMAdNetworkConnectorBanner>(R"({"class_name": "PubNative"})");
    m_delegate.results.clear();
    connector->adapter()->getNativeAdWithAdTypesOptions({"1"}, {});
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results,
              std::vector<std::string>{"failed 1 Connector used DVAMAdNetworkConnectorNativeAd isn't a valid "
                                       "connector for requesting native ad"});
    // This failure is reported but never logged.
    EXPECT_EQ(log.text().find("isn't a valid connector"), std::string::npos);
}

TEST_F(DVAMAdapterCustomEventsTest, ABannerCustomEventGetsItsEntrysParameterLabelAndExtrasAndCountsOneClick)
{
    // Label "b" selects the blue extras set up in SetUp.
    auto connector = ask<DVAMAdNetworkConnectorBanner>(
        R"({"class_name": "PubBanner", "parameter": "zone-7", "label": "b"})");
    EXPECT_EQ(m_log.calls, std::vector<std::string>{"banner 320 zone-7 b"});
    EXPECT_EQ(m_log.extras, (platform::Dictionary{{"colour", "blue"}}));
    ASSERT_TRUE(BannerEvent::s_last);
    auto* banner = BannerEvent::s_last;
    // The adapter itself is the custom event's delegate.
    EXPECT_EQ(banner->delegate(), dynamic_cast<DVACustomEventBannerDelegate*>(connector->adapter()));

    banner->delegate()->customEventBannerDidReceiveAd(*banner, std::make_unique<platform::View>());
    // A click inside the ad, with no view, counts as one click and pings the entry's click URL
    // once.
    banner->delegate()->customEventBannerClickDidOccurInAd(*banner, nullptr);
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"view"});
    // Waits for the ping, then checks that no second one arrived.
    EXPECT_TRUE(waitForSinkHits("/sink/click", 1));
    EXPECT_EQ(sinkHits("/sink/click"), 1u);

    // Stopping detaches the banner event, whose delegate reads null afterwards.
    connector->askAdapterToStopBeingDelegate();
    EXPECT_EQ(banner->delegate(), nullptr);
}

TEST_F(DVAMAdapterCustomEventsTest, AFailureWithoutAnErrorIsAnErrorAndANativeAdNeedsANativeConnector)
{
    m_log.answerAtOnce = true;
    auto connector = ask<DVAMAdNetworkConnectorBanner>(R"({"class_name": "PubBanner"})");
    EXPECT_EQ(m_log.extras, std::nullopt) << "no label, no extras";
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"view"}) << "an answer inside the request counts";
    auto* banner = BannerEvent::s_last;

    // The same custom event failing later, without an error: the waterfall hears an error of its own,
    // which is no no-fill.
    m_delegate.results.clear();
    // An interstitial answering in the plain form reports as "interstitial".
    auto interstitial =
        ask<DVAMAdNetworkConnectorInterstitial>(R"({"class_name": "PubInterstitial", "label": "a"})");
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"interstitial"});
    m_log.answerWithTheAd = true;
    m_delegate.results.clear();
    ask<DVAMAdNetworkConnectorInterstitial>(R"({"class_name": "PubInterstitial"})");
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"interstitial"})
        << "the older form counts the same";
    auto& adapter = *dynamic_cast<DVAMAdapterCustomEvents*>(connector->adapter());
    m_delegate.results.clear();
    // The banner event made by the first ask fails later with no error and is reported as code 0
    // in the adapter's domain.
    adapter.customEventBannerDidFailAd(*banner, std::nullopt);
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results,
              std::vector<std::string>{"failed 0 The custom event failed without an error."});

    // A native custom event's ad through the banner connector is not forwarded.
    NativeEvent stray(m_log);
    m_delegate.results.clear();
    auto strayConnector = ask<DVAMAdNetworkConnectorBanner>(R"({"class_name": "PubBanner"})");
    m_delegate.results.clear();
    dynamic_cast<DVAMAdapterCustomEvents&>(*strayConnector->adapter())
        .customEventNativeAdDidReceiveMediatedNativeAd(stray, std::make_shared<DVAMAdapterNativeAd>());
    platform::drainMainLoop();
    // The internal-error code reaches the delegate as 11.
    EXPECT_EQ(m_delegate.results,
              std::vector<std::string>{
                  "failed 11 Native ad response received for connector which can't processed native ad."});

    // Through a native connector it is, with the custom event's click handling.
    m_delegate.results.clear();
    auto native = ask<DVAMAdNetworkConnectorNativeAd>(R"({"class_name": "PubNative", "parameter": "n-1"})");
    // Its parameter and the two ad types asked for.
    EXPECT_EQ(m_log.calls.back(), "native n-1 2");
    EXPECT_EQ(native->adapter()->handlesUserClicks(), true);
    EXPECT_EQ(native->adapter()->handlesUserImpressions(), false);
    // The native ad is forwarded, giving exactly one result.
    EXPECT_EQ(m_delegate.results.size(), 1u);
}

TEST(DVACustomEventExtrasTest, ExtrasAreKeptPerLabelAndALabelIsRequired)
{
    DVARecordedLog log;
    DVACustomEventExtras extras;
    extras.setExtrasForLabel(platform::Dictionary{{"k", "v"}}, "a");
    // Without a label the extras are logged as an error and not stored, so only label "a" is kept.
    extras.setExtrasForLabel(platform::Dictionary{{"k", "w"}}, std::nullopt);
    EXPECT_EQ(extras.allExtras().size(), 1u);
    EXPECT_NE(log.text().find("Must specify a label for extras."), std::string::npos);
    EXPECT_EQ(extras.extrasForLabel("a"), (platform::Dictionary{{"k", "v"}}));
    // Setting no extras for a label removes that label's entry.
    extras.setExtrasForLabel(std::nullopt, "a");
    EXPECT_EQ(extras.extrasForLabel("a"), std::nullopt);
}

} // namespace
} // namespace ads
