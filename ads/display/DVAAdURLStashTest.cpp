/*
 * Tests the ad URL stash with its own instance and with ad views built from a recording web view
 * factory. Covers main documents leading back to their ad view however the URL is spelled, records
 * with no ad view filed by their main document, load counting, ad views leaving by removal or when
 * a lookup finds them released, and one ad view's leaving or moving not disturbing another that
 * shares its document.
 */
#include "ads/display/DVAAdURLStash.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace ads {
namespace {

// Builds a request, with a main document only when one is given; without one the stash has nothing
// to file or look up by.
platform::URLRequest request(std::string_view url, std::optional<std::string_view> mainDocument)
{
    platform::URLRequest request(platform::URL::parse(url).value());
    if (mainDocument)
        request.setMainDocumentURL(platform::URL::parse(*mainDocument).value());
    return request;
}

class DVAAdURLStashTest : public testing::Test {
protected:
    DVAAdURLStashTest() : m_adView(DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory())) {}
    ~DVAAdURLStashTest() override
    {
        // Releases the ad view and drains the main loop before the members, the stash among them,
        // are destroyed.
        m_adView.reset();
        platform::drainMainLoop();
    }

    // Asks which ad view a request under the given main document belongs to; only the main
    // document is looked at, not the request's own URL.
    DVAAdView* adViewForMainDocument(std::string_view mainDocument)
    {
        return m_stash.adViewForURLRequest(request("http://ads.example/any.png", mainDocument));
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView;
    DVAAdURLStash m_stash;
};

TEST_F(DVAAdURLStashTest, AnAdViewsMainDocumentLeadsBackToItWhateverItsSpelling)
{
    m_stash.adViewWillLoadURLRequest(
        m_adView.get(), request("http://ads.example/creative.js", "http://ads.example/page/#top"));
    // The page written with a fragment and a trailing slash, and again with an explicit port 80,
    // resolves to the same document.
    EXPECT_EQ(adViewForMainDocument("http://ads.example:80/page"), m_adView.get());
    EXPECT_EQ(adViewForMainDocument("http://other.example/page"), nullptr);
    // A request with no main document finds no ad view.
    EXPECT_EQ(m_stash.adViewForURLRequest(request("http://ads.example/page", std::nullopt)), nullptr);

    // One main document at a time: a request under another one moves the ad view there.
    m_stash.adViewWillLoadURLRequest(m_adView.get(),
                                     request("http://ads.example/next.js", "http://ads.example/next"));
    EXPECT_EQ(adViewForMainDocument("http://ads.example/page"), nullptr);
    EXPECT_EQ(adViewForMainDocument("http://ads.example/next"), m_adView.get());
}

TEST_F(DVAAdURLStashTest, RecordsThatNameNoAdViewAreFiledUnderTheirMainDocument)
{
    auto page = request("https://ads.example/ad", "https://ads.example/ad");
    m_stash.adViewWillLoadURLRequest(m_adView.get(), page);
    auto script = request("https://cdn.example/lib.js", "https://ads.example/ad");
    platform::Data body{'o', 'k'};
    // With no ad view, the script is filed into the first ad view's collection through their
    // shared main document, so its body can be read back.
    m_stash.adViewWillLoadURLRequest(nullptr, script);
    m_stash.adViewRequestWillReceiveResponse(
        nullptr, script, platform::HTTPURLResponse(script.url(), 200, {{"Content-Type", "text/javascript"}}));
    m_stash.adViewRequestDidReceiveData(nullptr, script, body);
    EXPECT_EQ(m_stash.responseBodyForRequest(script), body);

    // A main document no ad view has is neither recorded nor found.
    auto stray = request("https://cdn.example/lib.js", "https://elsewhere.example/");
    // No live ad view has this document, so the data is dropped.
    m_stash.adViewRequestDidReceiveData(nullptr, stray, body);
    EXPECT_EQ(m_stash.responseBodyForRequest(stray), std::nullopt);
}

TEST_F(DVAAdURLStashTest, LoadsInProgressAreCountedPerAdView)
{
    m_stash.adViewDidStartLoad(*m_adView);
    m_stash.adViewDidStartLoad(*m_adView);
    m_stash.adViewDidFinishLoad(*m_adView);
    EXPECT_TRUE(m_stash.hasLoadingAd());
    m_stash.adViewDidFinishLoad(*m_adView);
    EXPECT_FALSE(m_stash.hasLoadingAd());
    // A finish with no count left is ignored.
    m_stash.adViewDidFinishLoad(*m_adView);
    EXPECT_FALSE(m_stash.hasLoadingAd());
}

TEST_F(DVAAdURLStashTest, AnAdViewLeavesWhenRemovedOrWhenALookupFindsItGone)
{
    m_stash.adViewWillLoadURLRequest(m_adView.get(),
                                     request("http://ads.example/a.js", "http://ads.example/page"));
    m_stash.removeAdView(*m_adView);
    EXPECT_EQ(adViewForMainDocument("http://ads.example/page"), nullptr);

    m_stash.adViewWillLoadURLRequest(m_adView.get(),
                                     request("http://ads.example/a.js", "http://ads.example/page"));
    m_stash.adViewDidStartLoad(*m_adView);
    // Released without telling this stash: the first lookup drops what it kept of the ad view.
    m_adView.reset();
    // The count survives the release until a lookup finds the ad view gone and drops it along with
    // the rest.
    EXPECT_TRUE(m_stash.hasLoadingAd());
    EXPECT_EQ(adViewForMainDocument("http://ads.example/page"), nullptr);
    EXPECT_FALSE(m_stash.hasLoadingAd());
}

TEST_F(DVAAdURLStashTest, AnAdViewLeavingDoesNotTakeAnotherAdViewsDocumentWithIt)
{
    // Two banners of one ad share its base address; the later one holds the document.
    auto other = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
    auto page = request("https://ads.example/ad", "https://ads.example/ad");
    m_stash.adViewWillLoadURLRequest(m_adView.get(), page);
    m_stash.adViewWillLoadURLRequest(other.get(), page);
    // The later load takes the document's entry.
    ASSERT_EQ(adViewForMainDocument("https://ads.example/ad"), other.get());

    // Removing the first ad view leaves the entry in place, since it no longer leads to that ad
    // view.
    m_stash.removeAdView(*m_adView);
    EXPECT_EQ(adViewForMainDocument("https://ads.example/ad"), other.get());
    // Moving on to another page does not either.
    m_stash.adViewWillLoadURLRequest(m_adView.get(), page);
    m_stash.adViewWillLoadURLRequest(other.get(), page);
    // Moving off the page erases the page's entry only if it still leads to the moving ad view,
    // which after the other ad view's reload it does not.
    m_stash.adViewWillLoadURLRequest(m_adView.get(),
                                     request("https://ads.example/x", "https://landing.example/"));
    EXPECT_EQ(adViewForMainDocument("https://ads.example/ad"), other.get());
    EXPECT_EQ(adViewForMainDocument("https://landing.example/"), m_adView.get());
}

} // namespace
} // namespace ads
