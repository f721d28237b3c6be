#include "ads/mediation/DVAMediatedNativeAd.h"

#include "ads/mediation/DVAMediatedNativeAdNotificationSource.h"
#include "ads/mediation/DVAMediationNativeAdMediaContent.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// An adapter's native ad of a kind, recording what the SDK tells it, itself or through its delegate.
class RecordingAdapterAd final : public DVAMAdapterNativeAd, public DVAMediatedNativeAdDelegate {
public:
    RecordingAdapterAd(DVAMAdapterNativeAdKind kind, std::optional<std::string> advertiser = std::nullopt,
                       bool hasVideo = false)
        : m_kind(kind), m_advertiser(std::move(advertiser)), m_hasVideo(hasVideo)
    {
    }

    std::optional<DVAMAdapterNativeAdKind> kind() const override { return m_kind; }
    DVAMediatedNativeAdDelegate* mediatedNativeAdDelegate() const override
    {
        return const_cast<RecordingAdapterAd*>(this);
    }
    std::optional<std::string> advertiser() const override { return m_advertiser; }
    std::optional<bool> hasVideoContent() const override { return m_hasVideo; }

    // The unified ad's own operations.
    bool respondsToDidRenderInView() const override { return true; }
    void didRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View&, const DVAMAssetViews& clickable, const DVAMAssetViews&,
        platform::ViewController*) override
    {
        calls.push_back("ad rendered " + std::to_string(clickable.size()));
    }
    bool respondsToDidRecordImpression() const override { return true; }
    void didRecordImpression() override { calls.push_back("ad impression"); }
    bool respondsToDidRecordClickOnAsset() const override { return true; }
    void didRecordClickOnAssetWithNameViewViewController(const std::string& name, platform::View&,
                                                         platform::ViewController*) override
    {
        calls.push_back("ad click " + name);
    }
    bool respondsToDidUntrackView() const override { return true; }
    void didUntrackView(platform::View&) override { calls.push_back("ad untrack"); }

    // The classic ad's delegate, which takes only the short render form.
    void mediatedNativeAdDidRecordImpression(DVAMAdapterNativeAd&) override
    {
        calls.push_back("delegate impression");
    }
    void mediatedNativeAdDidRecordClickOnAssetWithNameViewViewController(DVAMAdapterNativeAd&,
                                                                         const std::string& name,
                                                                         platform::View&,
                                                                         platform::ViewController*) override
    {
        calls.push_back("delegate click " + name);
    }
    void mediatedNativeAdDidRenderInViewViewController(DVAMAdapterNativeAd&, platform::View&,
                                                       platform::ViewController*) override
    {
        calls.push_back("delegate rendered");
    }
    void mediatedNativeAdDidUntrackView(DVAMAdapterNativeAd&, platform::View&) override
    {
        calls.push_back("delegate untrack");
    }

    std::vector<std::string> calls;

private:
    DVAMAdapterNativeAdKind m_kind;
    std::optional<std::string> m_advertiser;
    bool m_hasVideo;
};

class RecordingVideoDelegate final : public platform::Weakable,
                                     public DVAMediationNativeAdVideoControllerDelegate {
public:
    void mediationNativeAdVideoControllerDidPlayVideo(DVAMediationNativeAdVideoController&) override
    {
        events.push_back("play");
    }
    void mediationNativeAdVideoControllerDidPauseVideo(DVAMediationNativeAdVideoController&) override
    {
        events.push_back("pause");
    }
    void mediationNativeAdVideoControllerDidEndVideoPlayback(DVAMediationNativeAdVideoController&) override
    {
        events.push_back("end");
    }
    std::vector<std::string> events;
};

// Each report reaches the waterfall's callbacks first, then the adapter: a unified ad itself, a
// classic ad through its delegate. Clicks and impressions the adapter counts itself reach neither,
// while its own announcements of them run the callbacks; with the adapter not counting, the reverse.
TEST(DVAMediatedNativeAdTest, ReportsReachTheCallbacksAndTheAdapterAsItCounts)
{
    struct Case {
        const char* name;
        DVAMAdapterNativeAdKind kind;
        bool adapterCounts;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a unified ad the SDK counts for",
         DVAMAdapterNativeAdKind::Unified,
         false,
         {"callback impression", "ad impression", "callback click", "ad click headline"}},
        {"a classic ad the SDK counts for",
         DVAMAdapterNativeAdKind::Content,
         false,
         {"callback impression", "delegate impression", "callback click", "delegate click headline"}},
        {"an ad whose adapter counts",
         DVAMAdapterNativeAdKind::Content,
         true,
         {"callback click", "callback impression"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto adapterAd = std::make_shared<RecordingAdapterAd>(testCase.kind);
        DVAMediatedNativeAd ad(adapterAd);
        ad.setAdapterHandlesUserClicks(testCase.adapterCounts);
        ad.setAdapterHandlesUserImpressions(testCase.adapterCounts);
        ad.addImpressionHandler([&] { adapterAd->calls.push_back("callback impression"); });
        ad.addClickHandler([&] { adapterAd->calls.push_back("callback click"); });
        platform::View asset;

        ad.reportImpression();
        ad.reportClickOnAssetWithNameViewViewController("headline", asset, nullptr);
        ad.reportAdNetworkClick();
        ad.reportAdNetworkImpression();
        EXPECT_EQ(adapterAd->calls, testCase.expected);
    }
}

// A view is rendered once however often it is reported; a second view untracks the first, and the
// wrapper untracks the rendered view when it goes.
TEST(DVAMediatedNativeAdTest, RendersAreToldOncePerViewAndTheLastViewIsUntrackedAtTheEnd)
{
    auto adapterAd = std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::AppInstall);
    platform::View first;
    platform::View second;
    {
        DVAMediatedNativeAd ad(adapterAd);
        ad.reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(first, {},
                                                                                                 {}, nullptr);
        ad.reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(first, {},
                                                                                                 {}, nullptr);
        ad.reportMediatedAdShouldUntrackView(second);
        ad.reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(second, {},
                                                                                                 {}, nullptr);
        EXPECT_EQ(ad.renderedView(), &second);
    }
    EXPECT_EQ(adapterAd->calls, (std::vector<std::string>{"delegate rendered", "delegate untrack",
                                                          "delegate rendered", "delegate untrack"}));
}

TEST(DVAMediatedNativeAdTest, EachKindShowsAsItsPublicClass)
{
    using Kind = DVAMAdapterNativeAdKind;
    auto classOf = [](Kind kind, std::optional<std::string> advertiser = std::nullopt) {
        return DVAMediatedNativeAd(std::make_shared<RecordingAdapterAd>(kind, std::move(advertiser)))
            .nativeAdClass();
    };
    EXPECT_EQ(classOf(Kind::AppInstall), "DVANativeAppInstallAd");
    EXPECT_EQ(classOf(Kind::Content), "DVANativeContentAd");
    EXPECT_EQ(classOf(Kind::CustomTemplate), "DVANativeCustomTemplateAd");
    EXPECT_EQ(classOf(Kind::Unified, "An advertiser"), "DVANativeContentAd");
    EXPECT_EQ(classOf(Kind::Unified), "DVANativeAppInstallAd");
    EXPECT_FALSE(DVAMediatedNativeAd(std::make_shared<DVAMAdapterNativeAd>()).nativeAdClass());
}

// The video controller follows the adapter's announcements only when its ad has video: a repeated
// announcement is one event; commands do nothing; the media view needs no loading.
TEST(DVAMediatedNativeAdTest, TheVideoControllerFollowsTheAdaptersVideoAnnouncements)
{
    auto withVideo =
        std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::Unified, std::nullopt, true);
    auto withoutVideo = std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::Unified);
    DVAMediationNativeAdMediaContent content(withVideo);
    DVAMediationNativeAdMediaContent silent(withoutVideo);
    RecordingVideoDelegate delegate;
    auto controller =
        std::static_pointer_cast<DVAMediationNativeAdVideoController>(content.videoController());
    controller->setDelegate(&delegate);

    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withVideo);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withVideo);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPauseVideo(*withVideo);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidEndVideoPlayback(*withVideo);
    DVAMediatedUnifiedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withoutVideo);
    controller->play();
    platform::drainMainLoop();

    EXPECT_EQ(delegate.events, (std::vector<std::string>{"play", "pause", "end"}));
    EXPECT_TRUE(controller->hasVideoContent());
    EXPECT_EQ(controller->videoPlaybackState(), 4);
    EXPECT_FALSE(silent.videoController()->hasVideoContent());
    EXPECT_EQ(silent.videoController()->videoPlaybackState(), 0);
    EXPECT_FALSE(content.mediaView());

    bool loaded = false;
    content.loadVideoWithCompletionHandler([&](std::optional<platform::Error> error) { loaded = !error; });
    EXPECT_FALSE(loaded);
    platform::drainMainLoop();
    EXPECT_TRUE(loaded);
}

} // namespace
} // namespace ads
