/*
 * Tests the custom-template ad against a local ad server that serves one PNG, with ad views
 * recorded by a registered slot display maker, so the script calls and clicks that reach the page
 * can be read back. Each test builds an ad from templateJSON and gives it a fresh slot.
 * templateJSON's assets hold a valid string, a non-string value, a required and an optional image,
 * and several malformed entries. The tests cover template id parsing, asset availability before
 * and after loading, disabled image loading, the request's template id list with its logs and
 * matching, and clicks with both kinds of handler.
 */
#include "ads/native/DVANativeCustomTemplateAd.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/native/DVANativeTestSupport.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

class DVANativeCustomTemplateAdTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The display maker is registered before any slot is made, so each ad's setSlot gets a
        // recorded page; both image assets point at the served test PNG.
        DVARegisterSlotDisplayMaker(m_adViews);
        m_server = adserver::AdServer::start({}).releaseValue();
        m_server->addFixture("/img/hero.png", {.contentType = "image/png", .body = DVATestPNGBytes(40, 20)});
    }
    // Draining the main loop lets queued blocks, such as click handlers, run before the fixture
    // goes away.
    void TearDown() override { platform::drainMainLoop(); }

    // A template of the publisher's with a title, a caption that is no string, a hero image and a
    // badge image that need not load.
    platform::Dictionary templateJSON(platform::Value templateID = "10063170") const
    {
        // Both images use the same URL; only require differs, which makes hero required and badge
        // optional.
        auto image = [this](bool required) {
            return platform::Dictionary{{"url", m_server->url("/img/hero.png")}, {"require", required}};
        };
        // Of the eight entries, only headline, Caption, hero and badge survive; the empty name,
        // the video type, the empty type and the bare string are skipped.
        return {
            {"type", "native"},
            {"template_id", 3},
            {"custom_template_id", templateID},
            {"custom_assets",
             platform::Array{
                 platform::Dictionary{
                     {"name", "headline"}, {"type", "string"}, {"string_value", "Learn tones"}},
                 platform::Dictionary{{"name", "Caption"}, {"type", "string"}, {"string_value", 7}},
                 platform::Dictionary{{"name", "hero"}, {"type", "image"}, {"image_value", image(true)}},
                 platform::Dictionary{{"name", "badge"}, {"type", "image"}, {"image_value", image(false)}},
                 platform::Dictionary{{"name", ""}, {"type", "string"}, {"string_value", "x"}},
                 platform::Dictionary{{"name", "clip"}, {"type", "video"}},
                 platform::Dictionary{{"name", "untyped"}, {"type", ""}},
                 "not a dictionary",
             }}};
    }
    std::shared_ptr<DVANativeCustomTemplateAd>
    makeAd(platform::Dictionary json, const DVAAdConfiguration& options = DVAAdConfiguration({}))
    {
        auto ad = DVANativeCustomTemplateAd::initWithDictionaryOptions(json, options);
        // A null ad gets no slot, so tests can check the null result directly.
        if (ad)
            ad->setSlot(DVASlot::create());
        return ad;
    }
    // The last recorded ad view belongs to the slot set most recently.
    DVARecordingSlotAdView& page() { return *m_adViews->adViews.back(); }

    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_adViewMakerRegistration;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    std::unique_ptr<adserver::AdServer> m_server;
};

TEST_F(DVANativeCustomTemplateAdTest, TheTemplateIDAndTheAssetsOfTheJSON)
{
    EXPECT_EQ(makeAd(templateJSON(10063170))->templateID(), "10063170")
        << "a number becomes its decimal text";
    // An array is neither a string nor a number, so templateIDText gives nothing.
    EXPECT_FALSE(makeAd(templateJSON(platform::Array{"10063170"}))) << "an array makes no ad";
    auto json = templateJSON();
    json.remove("custom_template_id");
    EXPECT_FALSE(makeAd(json));

    auto ad = makeAd(templateJSON());
    EXPECT_EQ(ad->adFormatTemplateID(), "3");
    EXPECT_EQ(ad->availableAssetKeys(), (std::vector<std::string>{"Caption", "headline"}))
        << "string keys are there at once, sorted without regard to case; image keys once loaded";
    EXPECT_EQ(ad->stringForKey("headline"), "Learn tones");
    EXPECT_FALSE(ad->stringForKey("Caption")) << "a value that is no string is kept as none";
    // require true puts hero into requiredAssets through the required image map.
    EXPECT_TRUE(ad->requiredAssets().contains("hero"));
    EXPECT_FALSE(ad->requiredAssets().contains("badge"));
    EXPECT_EQ(ad->mediaView(), nullptr) << "no media view without video content";

    bool loaded = false;
    // spinUntil runs the main loop until the loads complete; loaded stays false if the completion
    // reports an error.
    ad->loadAssetsWithCompletionHandler([&](auto error) { loaded = !error; });
    ASSERT_TRUE(platform::spinUntil([&] { return loaded; }));
    // After loading, badge and hero join, and case folding interleaves them with the string keys.
    EXPECT_EQ(ad->availableAssetKeys(), (std::vector<std::string>{"badge", "Caption", "headline", "hero"}));
    ASSERT_TRUE(ad->imageForKey("hero"));
    // The loaded image now carries its image.
    EXPECT_TRUE(ad->imageForKey("hero")->image());
    EXPECT_TRUE(ad->description().ends_with(", availableAssetKeys:[badge, Caption, headline, hero]>"))
        << ad->description();
}

TEST_F(DVANativeCustomTemplateAdTest, WithImageLoadingDisabledImageKeysAreThereAtOnce)
{
    auto options = std::make_shared<DVANativeAdImageAdLoaderOptions>();
    options->disableImageLoading = true;
    auto ad = makeAd(templateJSON(), DVAAdConfiguration({options}));
    bool loaded = false;
    ad->loadAssetsWithCompletionHandler([&](auto error) { loaded = !error; });
    // The count is checked before spinning: with loading disabled, both image keys join
    // synchronously, giving 2 strings and 2 images, 4 in all.
    EXPECT_EQ(ad->availableAssetKeys().size(), 4u);
    ASSERT_TRUE(platform::spinUntil([&] { return loaded; }));
    EXPECT_TRUE(m_server->requests().empty()) << "nothing is requested";
}

TEST_F(DVANativeCustomTemplateAdTest, TheRequestNamesThePublishersTemplatesAndOnlyTheirAdsAreTaken)
{
    // The delegate adopts both loader interfaces, and conformsToProtocol reports only the
    // custom-template one.
    class Delegate final : public platform::Weakable,
                           public DVAAdLoaderDelegate,
                           public DVANativeCustomTemplateAdLoaderDelegate {
    public:
        void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error&) override {}
        std::string className() const override { return "Delegate"; }
        bool conformsToProtocol(std::string_view protocol) const override
        {
            return protocol == kDVANativeCustomTemplateAdLoaderDelegate;
        }
        platform::Array nativeCustomTemplateIDsForAdLoader(const DVAAdLoader&) override
        {
            // One id for each case of requestParametersForAdLoader: a numeric string, a
            // non-numeric string, a number and a dictionary.
            return {"10063170", "tones-card", 20001, platform::Dictionary{{"id", 1}}};
        }
        void adLoaderDidReceiveNativeCustomTemplateAd(DVAAdLoader&,
                                                      std::shared_ptr<DVANativeCustomTemplateAd>) override
        {
        }
    };
    DVARecordedLog log;
    Delegate delegate;
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("ca-app-pub-test/custom",
                                                                                nullptr, {}, {});
    loader->setDelegate(&delegate);
    auto parameters = DVANativeCustomTemplateAd::loadableClass()->requestParametersForAdLoader(*loader);
    // The dictionary is dropped and 20001 becomes text, while "tones-card" is kept despite its
    // warning.
    EXPECT_EQ(parameters, (platform::Dictionary{
                              {"format", 3},
                              {"custom_template_ids", platform::Array{"10063170", "tones-card", "20001"}},
                              {"allowed_response_types", platform::Array{"ina"}}}));
    auto lines = log.take();
    // Two logs: the non-numeric warning for "tones-card", and the non-string one for the
    // dictionary, whose description text is not pinned down.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "<Doruva> Received non-numeric custom template ID. The template ID may be invalid: tones-card");
    EXPECT_TRUE(lines[1].starts_with("<Doruva> Received non-string custom template ID: ")) << lines[1];

    // An ad matches when its id equals one of the sent strings: "20001", sent from a number,
    // matches, and "777" does not.
    EXPECT_TRUE(makeAd(templateJSON("20001"))->hasValidConfigurationForRequestParameters(&parameters));
    EXPECT_FALSE(makeAd(templateJSON("777"))->hasValidConfigurationForRequestParameters(&parameters));
}

TEST_F(DVANativeCustomTemplateAdTest, ClicksAndTheirHandlers)
{
    DVARecordedLog log;
    auto ad = makeAd(templateJSON());
    // hero has not loaded yet, so the click is refused, and nothing reaches the page.
    ad->performClickOnAssetWithKey("hero");
    EXPECT_EQ(log.take(),
              std::vector<std::string>{"<Doruva> Asset is unavailable. Cannot perform click on \"hero\"."});
    EXPECT_TRUE(DVAClickedAssets(page()).empty());

    std::vector<std::string> handled;
    // The first older call sets its handler and clicks; the second finds that handler still
    // pending and is ignored with a log.
    ad->performClickOnAssetWithKeyCustomClickHandler("headline", [&] { handled.push_back("deprecated"); });
    ad->performClickOnAssetWithKeyCustomClickHandler("headline", [&] { handled.push_back("second"); });
    EXPECT_EQ(log.take(),
              std::vector<std::string>{
                  "<Doruva> Still processing prior click event. This click event will be ignored."});
    // Only one click message reaches the page, flagged because a handler was waiting.
    auto clicks = DVANativeScriptCalls(page(), "handleClickDmsg");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].valueForKey("has_custom_click_handler"), platform::Value(true));

    ad->setCustomClickHandler([&](const std::string& asset) { handled.push_back("custom " + asset); });
    // The handlers run on a later turn of the main queue.
    platform::NotificationCenter::defaultCenter().post("nativeAdCustomClick", &page().view(),
                                                       {{"asset", "headline"}});
    ASSERT_TRUE(platform::spinUntil([&] { return handled.size() >= 2; }));
    EXPECT_EQ(handled, (std::vector<std::string>{"deprecated", "custom headline"}));
    // A second notification runs only the custom handler; the short spin gives a rerun of the
    // older handler time to show up.
    platform::NotificationCenter::defaultCenter().post("nativeAdCustomClick", &page().view(),
                                                       {{"asset", "headline"}});
    ASSERT_TRUE(platform::spinUntil([&] { return handled.size() >= 3; }));
    platform::spinFor(std::chrono::milliseconds(5));
    EXPECT_EQ(handled, (std::vector<std::string>{"deprecated", "custom headline", "custom headline"}))
        << "the older handler runs once";

    ad->recordImpression();
    // The impression reaches the page as one handleImpressionPing call.
    EXPECT_EQ(DVANativeScriptCalls(page(), "handleImpressionPing").size(), 1u);
}

} // namespace
