/*
 * Checks how a slot treats each kind of fetched response. The tests drive it through SlotFixture,
 * which loads a banner or an interstitial slot, hands it a fetched ad and records what its owner
 * and its ad view were told. Tests that mediate first build a MediatingSlotFixture, which
 * registers a maker whose recording manager the slot then uses. That manager keeps every
 * configuration it read, every ad type it mediated for and every connector it adopted, and the
 * test reaches it through maker->made. Most tests are tables of cases, each run under
 * SCOPED_TRACE, usually with a fixture of its own.
 */
#include "ads/loading/DVASlot.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVASafeBrowsingReporter.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Reads every response but one holding "invalid".
class RecordingMediationManager final : public DVASlotMediationManager {
public:
    // Each configuration read is kept, so tests can see which default sizes were merged in from
    // the response headers.
    platform::ErrorOr<void> readMediationResponse(const std::string&,
                                                  const platform::Dictionary& response) override
    {
        if (response.get("invalid"))
            return DVARequestErrorWithDefaultDescription(kDVAErrorMediationDataError);
        responses.push_back(response);
        return {};
    }
    // 45 differs from both the default of 60 and any interval an ad carries, so a test can tell
    // that the mediated rate is the one the timer took.
    double refreshInterval() const override { return 45; }
    void mediateForAdType(const DVAAdType& adType) override { mediatedTypes.push_back(adType); }
    void cancel() override { ++cancels; }
    // Always refuses, so a slot's changeAdTypeTo through this manager reports false.
    bool changeAdTypeTo(const DVAAdType&) override { return false; }
    std::optional<std::string> receivedAdapterClassName() const override { return "NetworkAdapter"; }
    void adoptReceivedConnector(std::shared_ptr<DVAMediationConnector> connector) override
    {
        adopted.push_back(std::move(connector));
    }
    void reportManualImpression() override {}
    // Counts the presentations, so a test can tell whether the slot let the network present.
    void presentInterstitialFromRootViewController(platform::ViewController&) override { ++presentations; }

    std::vector<DVAAdType> mediatedTypes;
    std::vector<std::shared_ptr<DVAMediationConnector>> adopted;
    std::vector<platform::Dictionary> responses;
    int cancels{0};
    int presentations{0};
};

class RecordingMediationManagerMaker final : public DVASlotMediationManagerMaker {
public:
    // made always points at the manager made last. The slot owns that manager, so the pointer is
    // good only while that slot lives.
    std::unique_ptr<DVASlotMediationManager> makeMediationManager(std::weak_ptr<DVASlot>) override
    {
        auto manager = std::make_unique<RecordingMediationManager>();
        made = manager.get();
        return manager;
    }
    RecordingMediationManager* made{nullptr};
};

struct MediatingSlotFixture {
    // Registers in the body, after both members are built. Each test builds this before its
    // SlotFixture.
    MediatingSlotFixture() { DVARegisterSlotMediationManagerMaker(maker); }
    DVAScopedNeighbourRegistration<DVASlotMediationManagerMaker> registration;
    std::shared_ptr<RecordingMediationManagerMaker> maker =
        std::make_shared<RecordingMediationManagerMaker>();
};

// Traces each response type. Whitespace-only HTML trims to nothing and fails with NoFill. A
// mediation response without a registered maker has no manager and fails with MediationDataError.
// A custom-rendered ad without a placement stays pending, so the state remains FetchingAd. Type 9
// falls through to the default case and changes nothing.
TEST(DVASlotResponseTest, EachResponseTypeTakesItsRoad)
{
    // adsShown counts the ads the ad view was given and the ad views the owner received; these are
    // equal in every case.
    struct Case {
        const char* name;
        std::function<void(DVAAd&)> fill;
        DVASlotState state;
        std::vector<int64_t> failureCodes;
        std::size_t adsShown;
    };
    // A null fill delivers the fixture's default ad, which renders as HTML.
    const Case cases[] = {
        {"HTML renders into the ad view", nullptr, DVASlotState::RenderingAd, {}, 1},
        {"native renders like HTML",
         [](DVAAd& ad) { ad.setResponseType(DVAAdResponseType::Native); },
         DVASlotState::RenderingAd,
         {},
         1},
        {"white space only is no ad",
         [](DVAAd& ad) { ad.setAdHTML(" \n\t \r\n"); },
         DVASlotState::Failed,
         {kDVAErrorNoFill},
         0},
        {"no HTML at all is no ad",
         [](DVAAd& ad) { ad.setAdHTML(std::nullopt); },
         DVASlotState::Failed,
         {kDVAErrorNoFill},
         0},
        {"mediation without a waterfall",
         [](DVAAd& ad) { ad.setResponseType(DVAAdResponseType::Mediation); },
         DVASlotState::Failed,
         {kDVAErrorMediationDataError},
         0},
        {"custom rendering waits for a placement",
         [](DVAAd& ad) { ad.setResponseType(DVAAdResponseType::CustomRendering); },
         DVASlotState::FetchingAd,
         {},
         0},
        {"an unknown type does nothing",
         [](DVAAd& ad) { ad.setResponseType(static_cast<DVAAdResponseType>(9)); },
         DVASlotState::FetchingAd,
         {},
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(SlotKind::Banner);
        ASSERT_TRUE(fixture.deliverFetchedAd(test.fill));
        EXPECT_EQ(fixture.m_slot->state(), test.state);
        EXPECT_EQ(fixture.failureCodes(), test.failureCodes);
        // Only HTML and native responses reach the ad view, and only they reach the owner.
        EXPECT_EQ(fixture.adView().ads.size(), test.adsShown);
        EXPECT_EQ(fixture.m_owner.receivedAdViews.size(), test.adsShown);
    }
}

TEST(DVASlotResponseTest, ARenderedAdIsSetUpFromItsResponseAndBecomesCurrentOnceLoaded)
{
    SlotFixture fixture(SlotKind::Banner);
    // Reloading must be on, or schedule would refuse and the timer check below would fail for
    // another reason.
    fixture.m_slot->setReloadable(true);
    ASSERT_TRUE(fixture.deliverFetchedAd([](DVAAd& ad) {
        ad.setScrollEnabled(false);
        ad.setDebugDialogString("dialog");
        ad.setReloadInterval(30);
    }));
    auto& adView = fixture.adView();
    auto loadingAd = fixture.m_slot->loadingAd();
    ASSERT_TRUE(loadingAd);
    EXPECT_EQ(adView.ads.back(), loadingAd);
    EXPECT_EQ(adView.scrollEnabled, false);
    EXPECT_EQ(adView.debugDialogString, "dialog");
    EXPECT_EQ(fixture.m_owner.receivedAdViews, std::vector<platform::View*>{&adView});
    // The ad's own 30 s interval replaced the default of 60.
    EXPECT_EQ(fixture.m_slot->reloadTimer().interval(), 30);
    EXPECT_TRUE(fixture.m_slot->reloadTimer().isScheduled());
    // Until the page loads, the ad is only the loading ad; the current ad stays empty.
    EXPECT_FALSE(fixture.m_slot->ad());

    // Setting touched first lets the reset done by the finished load show.
    adView.setTouched(true);
    // The slot then hands the loading ad over as the current one, clears touched, stamps the load
    // time and posts the volume.
    fixture.finishRendering();

    EXPECT_EQ(fixture.m_slot->state(), DVASlotState::ValidAd);
    EXPECT_EQ(fixture.m_slot->ad(), loadingAd);
    EXPECT_FALSE(fixture.m_slot->loadingAd());
    EXPECT_FALSE(adView.touched());
    // The stamp is monotonic milliseconds, and the same value goes into the ad's statistics as
    // tload.
    EXPECT_GT(fixture.m_slot->timeLastLoaded(), 0u);
    EXPECT_EQ(loadingAd->statistics()->objectForKeyedSubscript("tload"),
              platform::Value(fixture.m_slot->timeLastLoaded()));
    EXPECT_EQ(fixture.m_owner.finished, 1);
    // The volume message is the last one posted to the page, and it must carry every audio key
    // listed below.
    ASSERT_FALSE(adView.names("post").empty());
    EXPECT_EQ(adView.names("post").back(), "volume");
    for (const char* key :
         {"app_volume", "app_muted", "device_volume", "port_names", "is_other_audio_playing"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(adView.callsNamed("volume").back().parameters.get(key));
    }
}

// One fixture serves every case in turn, so the last two cases also check that a protection given
// to an earlier ad is not kept.
TEST(DVASlotResponseTest, TheOpenerGetsTheAutoClickProtectionOfEachAdShown)
{
    struct Case {
        const char* name;
        std::optional<platform::Dictionary> safeBrowsing;
        std::optional<bool> protectionEnabled;
    };
    const platform::Dictionary reporting{{"click_string", "cs"}, {"report_url", "https://sb.example.test/r"}};
    // Copies the reporting settings and adds the case's keys, so only protection_enabled differs
    // between cases.
    auto with = [&](const platform::Dictionary& more) {
        auto settings = reporting;
        for (const auto& [key, value] : more)
            settings.set(key, value);
        return settings;
    };
    // Reporting without protection_enabled gives no protection, just as no safe browsing at all
    // gives none.
    const Case cases[] = {
        {"protection on", with({{"protection_enabled", true}}), true},
        {"protection off", with({{"protection_enabled", false}}), false},
        {"reporting without protection", reporting, std::nullopt},
        {"no safe browsing", std::nullopt, std::nullopt},
    };
    SlotFixture fixture(SlotKind::Banner);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) {
            if (test.safeBrowsing)
                ad.setSafeBrowsingReporter(DVASafeBrowsingReporter::initWithDictionary(*test.safeBrowsing));
        }));
        const auto& protection = fixture.adView().autoClickProtection;
        // The protection is compared by its enabled flag; nullopt means the opener got no
        // protection.
        EXPECT_EQ(protection ? std::optional(protection->enabled()) : std::nullopt, test.protectionEnabled)
            << "each ad's own, none kept from the ad before";
        // Finishing each render lets the next delivery start from a shown ad, as a refresh would.
        fixture.finishRendering();
    }
}

// Traces the rate a failed fetch leaves. At 0.01 s and at 0.5 s the interval falls under the 1 s
// floor and becomes 0. At 30 s it is kept. An invalid response ignores the ad's rate, so the
// default of 60 stays.
TEST(DVASlotResponseTest,
     AFailedFetchNeverRendersAndTakesTheServersRateWithItsFloorUnlessTheResponseWasInvalid)
{
    struct Case {
        int64_t code;
        double serverRate;
        double reloadInterval;
    };
    // A rate under a second would have a failing banner ask again and again: it turns reloading off.
    const Case cases[] = {
        {kDVAErrorNoFill, 0.01, 0},
        {kDVAErrorServerError, 0.5, 0},
        {kDVAErrorNoFill, 30, 30},
        {kDVAErrorReceivedInvalidResponse, 0.01, 60},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.code) + " at " + std::to_string(test.serverRate));
        SlotFixture fixture(SlotKind::Banner);
        fixture.m_slot->setReloadable(true);
        fixture.load();
        // Starting the URL load makes the fetcher record the ad and its delegate, which the lines
        // below reach.
        fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad"}});
        auto ad = fixture.m_fetcher->ads.back();
        // The ad carries HTML, so an empty ad view shows that a failure never renders it.
        ad->setAdHTML("<p>late</p>");
        ad->setReloadInterval(test.serverRate);
        // The fetcher holds its delegates weakly, so the delegate is locked before the call.
        fixture.m_fetcher->delegates.back().lock()->adFetcherDidFailToFetchAdWithErrorResponseCode(
            ad, DVARequestErrorWithDefaultDescription(test.code), 404);

        EXPECT_EQ(fixture.failureCodes(), std::vector<int64_t>{test.code});
        EXPECT_TRUE(fixture.adView().ads.empty());
        EXPECT_EQ(fixture.m_slot->reloadTimer().interval(), test.reloadInterval);
        EXPECT_FALSE(fixture.m_slot->loadingAd());
        // As a banner does after every failure.
        fixture.m_slot->scheduleAdReloadTimer();
        // With an interval of 0 the schedule returns early, so only the 30 and 60 cases leave a
        // timer.
        EXPECT_EQ(fixture.m_slot->reloadTimer().isScheduled(), test.reloadInterval > 0);
    }
}

// An owner that takes the ad makes the load valid, yet nothing reaches the ad view. An owner that
// returns an error fails the load with that error's code, and nothing is rendered.
TEST(DVASlotResponseTest, TheOwnerMayTakeTheAdOrFailTheLoad)
{
    for (bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "refuses" : "takes the ad");
        SlotFixture fixture(SlotKind::Banner);
        // takesAds makes the owner answer TakenByOwner; a refusal set below takes precedence and
        // returns the error.
        fixture.m_owner.takesAds = true;
        if (refuses)
            fixture.m_owner.responseRefusal = DVARequestErrorWithDefaultDescription(kDVAErrorInvalidArgument);
        ASSERT_TRUE(fixture.deliverFetchedAd());
        EXPECT_EQ(fixture.m_slot->state(), refuses ? DVASlotState::Failed : DVASlotState::ValidAd);
        EXPECT_EQ(fixture.failureCodes(),
                  refuses ? std::vector<int64_t>{kDVAErrorInvalidArgument} : std::vector<int64_t>{});
        EXPECT_TRUE(fixture.adView().ads.empty());
    }
}

TEST(DVASlotResponseTest, ACustomRenderedAdGoesToThePublisherOnceItHasAPlacement)
{
    SlotFixture fixture(SlotKind::Banner);
    // Reloading is turned on first, so it is the response that turns it off.
    fixture.m_slot->setReloadable(true);
    ASSERT_TRUE(
        fixture.deliverFetchedAd([](DVAAd& ad) { ad.setResponseType(DVAAdResponseType::CustomRendering); }));
    auto pending = fixture.m_slot->pendingCustomRenderingAd();
    ASSERT_TRUE(pending);
    EXPECT_TRUE(fixture.m_owner.customRenderedAds.empty());
    EXPECT_FALSE(fixture.m_slot->reloadTimer().reloadable());

    platform::View placement;
    fixture.m_slot->setPlacement(&placement);
    // The second placement finds nothing pending. The owner therefore hears once, while the ad
    // view is moved to the placement both times.
    fixture.m_slot->setPlacement(&placement);

    // The publisher is given the same ad that was pending, and it becomes the current ad.
    EXPECT_EQ(fixture.m_owner.customRenderedAds, std::vector<std::shared_ptr<DVAAd>>{pending});
    EXPECT_EQ(fixture.m_slot->ad(), pending);
    EXPECT_FALSE(fixture.m_slot->pendingCustomRenderingAd());
    EXPECT_EQ(fixture.adView().placements, 2);
    EXPECT_TRUE(fixture.failureCodes().empty());
}

// A refused custom render puts back the ad shown before and reports one failure. With no reason
// from the owner, the base class's default error gives InvalidArgument and its description.
TEST(DVASlotResponseTest, ADeclinedCustomRenderingLeavesNoAdShownAndFails)
{
    for (bool givesReason : {false, true}) {
        SCOPED_TRACE(givesReason ? "with a reason" : "without a reason");
        SlotFixture fixture(SlotKind::Banner);
        // rendersCustomAds false makes the owner refuse. Without a refusal of its own set, it
        // falls back to the base class's error.
        fixture.m_owner.rendersCustomAds = false;
        if (givesReason)
            fixture.m_owner.customRenderingRefusal = DVARequestErrorWithDefaultDescription(kDVAErrorNoFill);
        platform::View placement;
        // The placement comes first, so the ad is offered to the owner as soon as the response
        // arrives.
        fixture.m_slot->setPlacement(&placement);

        ASSERT_TRUE(fixture.deliverFetchedAd(
            [](DVAAd& ad) { ad.setResponseType(DVAAdResponseType::CustomRendering); }));

        // A new load has already taken down the ad shown before.
        EXPECT_FALSE(fixture.m_slot->ad());
        EXPECT_EQ(fixture.m_owner.customRenderedAds.size(), 1u);
        ASSERT_EQ(fixture.m_owner.failures.size(), 1u);
        EXPECT_EQ(fixture.m_owner.failures[0].code(),
                  givesReason ? kDVAErrorNoFill : kDVAErrorInvalidArgument);
        if (!givesReason) {
            EXPECT_EQ(fixture.m_owner.failures[0].localizedDescription(),
                      "Custom rendered ad could not be rendered by delegate.");
        }
    }
}

// A response with ad_is_javascript switches the ad view from its banner delegate to the script
// delegate, which is named by the passback URL. A response without HTML fails with NetworkError
// and "Empty ad HTML.", keeps the banner delegate and still reschedules the reload timer.
TEST(DVASlotResponseTest, AdNetworkScriptAdsRenderUnderTheirOwnDelegateOrFailWithoutHTML)
{
    struct Case {
        const char* name;
        std::optional<std::string> html;
        std::vector<std::string> delegates;
        std::vector<int64_t> failureCodes;
    };
    const Case cases[] = {
        {"with HTML",
         "<script>network()</script>",
         {"banner", "script https://network.example/passback"},
         {}},
        {"without HTML", std::nullopt, {"banner"}, {kDVAErrorNetworkError}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(SlotKind::Banner);
        fixture.m_slot->setReloadable(true);
        fixture.load();
        fixture.lastRequester().loadAdHeaders(
            {{"ad_html", test.html ? platform::Value(*test.html) : platform::Value()},
             {"ad_base_url", "https://network.example/"},
             {"ad_is_javascript", true},
             {"ad_passback_url", "https://network.example/passback"}},
            {});
        // "banner" is the delegate the ad view starts with; the script delegate is added only when
        // there is HTML.
        EXPECT_EQ(fixture.adView().delegates, test.delegates);
        EXPECT_EQ(fixture.failureCodes(), test.failureCodes);
        EXPECT_EQ(fixture.adView().ads.size(), test.html ? 1u : 0u);
        if (!test.html) {
            EXPECT_EQ(fixture.m_owner.failures[0].localizedDescription(), "Empty ad HTML.");
            // The empty-HTML path schedules the timer right after failing; reloading was turned on
            // for this.
            EXPECT_TRUE(fixture.m_slot->reloadTimer().isScheduled());
        }
    }
}

// Traces the configuration and the ad type the waterfall gets. A configuration without
// default_ad_sz takes "300x250" from the response header. A configuration that has its own
// "728x90" keeps it. A custom size of 320x100 makes the waterfall look for a banner of that size,
// while the slot's own type stays a banner.
TEST(DVASlotResponseTest, AMediationResponseGoesToTheWaterfallWithTheResponsesSizes)
{
    struct Case {
        const char* name;
        std::string html;
        std::optional<std::string> customSize;
        std::string defaultAdSize;
        DVAAdSize mediatedSize;
    };
    const Case cases[] = {
        {"size from the header", R"({"ad_networks":[]})", std::nullopt, "300x250", kDVAAdSizeBanner},
        {"own size kept", R"({"default_ad_sz":"728x90"})", std::nullopt, "728x90", kDVAAdSizeBanner},
        {"custom size picks the waterfall's type", R"({"ad_networks":[]})", "320x100", "300x250",
         DVAAdSize{{320, 100}, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MediatingSlotFixture mediation;
        SlotFixture fixture(SlotKind::Banner);
        fixture.m_slot->setReloadable(true);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) {
            ad.setResponseType(DVAAdResponseType::Mediation);
            ad.setAdHTML(test.html);
            ad.setCustomAdSizeString(test.customSize);
            // Header names are given lower-case, as the fetcher hands them over.
            ad.setResponseHeaders(platform::Dictionary{{"x-zeva-ad-size", "300x250"}});
        }));
        auto* manager = mediation.maker->made;
        ASSERT_TRUE(manager);
        ASSERT_EQ(manager->responses.size(), 1u);
        EXPECT_EQ(manager->responses[0].get("default_ad_sz")->stringValue(), test.defaultAdSize);
        EXPECT_TRUE(DVAAdSizesAreEqual(manager->mediatedTypes[0].adSize(), test.mediatedSize));
        EXPECT_TRUE(DVAAdSizesAreEqual(fixture.m_slot->adType().adSize(), kDVAAdSizeBanner));
        EXPECT_TRUE(fixture.m_slot->isMediating());
        // The mediation manager's 45 s replaced any interval the ad carried.
        EXPECT_EQ(fixture.m_slot->reloadTimer().interval(), 45);
        EXPECT_TRUE(fixture.m_slot->reloadTimer().isScheduled());
        EXPECT_TRUE(fixture.failureCodes().empty());
    }
}

// The network that filled a mediated interstitial shows it; a banner slot, or a slot that shows a web
// ad, has nothing for a network to present.
TEST(DVASlotResponseTest, OnlyAMediatingInterstitialsNetworkPresentsTheAd)
{
    // A present before any response does nothing, since nothing is mediating yet. After the
    // mediated response, only the interstitial's manager presents; the banner is refused by its
    // type.
    platform::ViewController root;
    for (auto kind : {SlotKind::Interstitial, SlotKind::Banner}) {
        SCOPED_TRACE(kind == SlotKind::Interstitial ? "interstitial" : "banner");
        MediatingSlotFixture mediation;
        SlotFixture fixture(kind);
        fixture.m_slot->presentMediatedInterstitialFromRootViewController(root);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) {
            ad.setResponseType(DVAAdResponseType::Mediation);
            ad.setAdHTML(R"({"ad_networks":[]})");
        }));
        fixture.m_slot->presentMediatedInterstitialFromRootViewController(root);
        EXPECT_EQ(mediation.maker->made->presentations, kind == SlotKind::Interstitial ? 1 : 0);
    }
}

// A network that filled for another slot (an ad loader's) moves here with that slot's mediation
// response; a network of this slot's own is left alone.
TEST(DVASlotResponseTest, ANetworkThatFilledForAnotherSlotMovesHereWithThatSlotsResponse)
{
    // The connector names its slot weakly, as a mediation connector's filled slot is reached here.
    class SlotConnector final : public DVAMediationConnector {
    public:
        explicit SlotConnector(std::weak_ptr<DVASlot> slot) : m_slot(std::move(slot)) {}
        std::shared_ptr<DVASlot> slot() const override { return m_slot.lock(); }

    private:
        std::weak_ptr<DVASlot> m_slot;
    };
    MediatingSlotFixture mediation;
    SlotFixture filled(SlotKind::Banner);
    ASSERT_TRUE(filled.deliverFetchedAd([](DVAAd& ad) {
        ad.setResponseType(DVAAdResponseType::Mediation);
        ad.setAdHTML(R"({"ad_networks":[]})");
    }));
    SlotFixture adopting(SlotKind::Banner);
    // made is read after the adopting slot exists, so it is the manager that
    // adoptReceivedConnector reaches.
    auto* manager = mediation.maker->made;
    ASSERT_TRUE(manager);

    // A connector to the slot itself is ignored: nothing is adopted and no ad is taken.
    adopting.m_slot->setMediationConnector(std::make_shared<SlotConnector>(adopting.m_slot));
    EXPECT_TRUE(manager->adopted.empty());
    EXPECT_FALSE(adopting.m_slot->isMediating());

    auto connector = std::make_shared<SlotConnector>(filled.m_slot);
    // The adopting slot takes the filled slot's mediation ad, which makes it mediating, and its
    // manager adopts the connector.
    adopting.m_slot->setMediationConnector(connector);
    ASSERT_EQ(manager->adopted.size(), 1u);
    EXPECT_EQ(manager->adopted[0], connector);
    EXPECT_EQ(adopting.m_slot->ad(), filled.m_slot->ad());
    EXPECT_TRUE(adopting.m_slot->isMediating());
}

TEST(DVASlotResponseTest, AnUnreadableMediationResponseFailsWithTheConfigurationsError)
{
    // The first configuration decodes but the recording manager refuses it. The other two never
    // become a configuration dictionary. All three fail with MediationDataError before any
    // waterfall starts, and no ad becomes current.
    for (std::string html : {R"({"invalid":1})", "not json", "[1,2]"}) {
        SCOPED_TRACE(html);
        MediatingSlotFixture mediation;
        SlotFixture fixture(SlotKind::Banner);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) {
            ad.setResponseType(DVAAdResponseType::Mediation);
            ad.setAdHTML(html);
        }));
        EXPECT_EQ(fixture.failureCodes(), std::vector<int64_t>{kDVAErrorMediationDataError});
        EXPECT_TRUE(mediation.maker->made->mediatedTypes.empty());
        EXPECT_FALSE(fixture.m_slot->isMediating());
    }
}

// A request a mediation adapter made ("gw" in its extras) takes no waterfall of its own.
TEST(DVASlotResponseTest, AMediatedRequestRefusesAMediationResponse)
{
    MediatingSlotFixture mediation;
    SlotFixture fixture(SlotKind::Banner);
    DVARequest request;
    auto extras = std::make_shared<DVAExtras>();
    extras->setAdditionalParameters({{"gw", "1"}});
    request.registerAdNetworkExtras(extras);
    // The slot loads this request, and isBeingMediated refuses the response before any
    // configuration is decoded.
    ASSERT_TRUE(fixture.deliverFetchedAd(
        [](DVAAd& ad) {
            ad.setResponseType(DVAAdResponseType::Mediation);
            ad.setAdHTML(R"({"ad_networks":[]})");
        },
        request));
    EXPECT_EQ(fixture.failureCodes(), std::vector<int64_t>{kDVAErrorMediationDataError});
    EXPECT_TRUE(mediation.maker->made->mediatedTypes.empty());
}

// Traces when the owner is resized. With a list holding 300x250, a 300x250 response resizes it and
// hides the ad view first. A response of the requested size, a size not in the list, or no list at
// all leaves the owner as it is. A fluid list resizes to a fluid size with the owner's 320x60
// bounds, and the ad view keeps the response's 300x250. A fluid owner keeps a fixed response's
// size, but a fluid response keeps none.
TEST(DVASlotResponseTest, PuttingTheViewInPlaceResizesAMultiSizeOwnerOnlyForAnotherValidSize)
{
    const DVAAdSize mediumRectangle{{300, 250}, 0};
    struct Case {
        const char* name;
        std::vector<DVAAdSize> validSizes;
        std::optional<DVAAdSize> ownSize;
        std::optional<std::string> responseSize;
        bool responseIsFluid;
        std::optional<DVAAdSize> resize;
        platform::Size adResponseSize;
    };
    const Case cases[] = {
        {"another valid size",
         {kDVAAdSizeBanner, mediumRectangle},
         std::nullopt,
         "300x250",
         false,
         mediumRectangle,
         {}},
        {"the requested size",
         {kDVAAdSizeBanner, mediumRectangle},
         std::nullopt,
         "320x50",
         false,
         std::nullopt,
         {}},
        {"a size not listed", {kDVAAdSizeBanner}, std::nullopt, "300x250", false, std::nullopt, {}},
        {"no list", {}, std::nullopt, "300x250", false, std::nullopt, {}},
        {"a fluid list takes the owner's bounds",
         {kDVAAdSizeFluid, kDVAAdSizeBanner},
         std::nullopt,
         "300x250",
         false,
         DVAMakeFluidAdSizeWithCGSize({320, 60}),
         {300, 250}},
        {"a fluid owner keeps a fixed response's size",
         {},
         kDVAAdSizeFluid,
         "300x250",
         false,
         std::nullopt,
         {300, 250}},
        {"a fluid response keeps no size", {}, kDVAAdSizeFluid, "300x250", true, std::nullopt, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(SlotKind::Banner);
        fixture.m_owner.sizes = test.validSizes;
        fixture.m_owner.ownSize = test.ownSize;
        // 320x60 matches no listed size, so the fluid case's resize is seen to come from these
        // bounds.
        fixture.m_owner.adBounds = platform::Rect{0, 0, 320, 60};
        // Makes the owner say it responds to setAdSizeAndReload, so a resize also reaches
        // setAdSize.
        fixture.m_owner.setsAdSize = true;
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) {
            ad.setCustomAdSizeString(test.responseSize);
            ad.setFluid(test.responseIsFluid);
        }));
        ASSERT_EQ(fixture.m_owner.resizes.size(), test.resize ? 1u : 0u);
        if (test.resize) {
            EXPECT_TRUE(DVAAdSizesAreEqual(fixture.m_owner.resizes[0], *test.resize));
            ASSERT_EQ(fixture.m_owner.setSizes.size(), 1u);
            EXPECT_TRUE(DVAAdSizesAreEqual(fixture.m_owner.setSizes[0], *test.resize));
            EXPECT_TRUE(fixture.adView().isHidden());
        }
        EXPECT_EQ(fixture.adView().adResponseSize(), test.adResponseSize);
        // Every case leaves no new size pending once the view is in place.
        EXPECT_EQ(fixture.m_slot->sizeNegotiation().newAdSize(), platform::Size());
    }
}

// Traces what updateContentSize reports for a 310x90 page. A fixed ad without a response size
// reports nothing. A fluid ad reports 310x90, or 320x90 when the owner has 320x50 bounds, whose
// width replaces the page's. A fixed ad with a 300x250 response size reports the page's width and
// the response's height, giving 310x250.
TEST(DVASlotResponseTest, TheContentSizeReachesTheOwnerForFluidAdsAndAdsWithAResponseSize)
{
    struct Case {
        const char* name;
        bool fluid;
        platform::Size responseSize;
        std::optional<platform::Rect> ownerBounds;
        std::vector<platform::Size> reported;
    };
    const Case cases[] = {
        {"fixed ad without response size", false, {}, std::nullopt, {}},
        {"fluid ad takes the page's size", true, {}, std::nullopt, {{310, 90}}},
        {"fluid ad in an owner with bounds", true, {}, platform::Rect{0, 0, 320, 50}, {{320, 90}}},
        {"the response size's height wins", false, {300, 250}, std::nullopt, {{310, 250}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(SlotKind::Banner);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) { ad.setFluid(test.fluid); }));
        // The bounds are set after delivery; only the content-size update reads them.
        fixture.m_owner.adBounds = test.ownerBounds;
        fixture.adView().setAdResponseSize(test.responseSize);
        fixture.m_slot->updateContentSize({310, 90});
        EXPECT_EQ(fixture.m_owner.contentSizes, test.reported);
    }
}

TEST(DVASlotResponseTest, TheAdNetworkIsNamedOnlyForAShownAd)
{
    SlotFixture fixture(SlotKind::Banner);
    EXPECT_EQ(fixture.m_slot->adNetworkClassName(), std::nullopt);
    ASSERT_TRUE(fixture.deliverFetchedAd());
    // Rendering has not finished, so the state is not ValidAd and no network is named.
    EXPECT_EQ(fixture.m_slot->adNetworkClassName(), std::nullopt);
    fixture.finishRendering();
    // An unmediated shown ad gives the name the slot uses for its own, unmediated ads.
    EXPECT_EQ(fixture.m_slot->adNetworkClassName(), "DVAMAdapterDoruvaZuZidAds");
}

// Headers loaded without ad_is_javascript hand the HTML and the response headers to the fetcher.
// The slot stays in FetchingAd until the fetcher answers.
TEST(DVASlotResponseTest, AnAdTheCoreFetchedItselfIsFilledByTheFetcherWithItsHeaders)
{
    SlotFixture fixture(SlotKind::Banner);
    fixture.load();
    fixture.lastRequester().loadAdHeaders(
        {{"ad_html", "<p>core</p>"}, {"ad_base_url", "https://ads.example/"}},
        {{"X-Zeva-Refresh-Rate", "30"}});
    ASSERT_EQ(fixture.m_fetcher->ads.size(), 1u);
    EXPECT_EQ(fixture.m_fetcher->ads[0]->adHTML(), "<p>core</p>");
    // The fetcher gets the header names exactly as they were passed.
    EXPECT_EQ(fixture.m_fetcher->headers.back()->get("X-Zeva-Refresh-Rate")->stringValue(), "30");
    EXPECT_EQ(fixture.m_slot->state(), DVASlotState::FetchingAd);
}

} // namespace
} // namespace ads
