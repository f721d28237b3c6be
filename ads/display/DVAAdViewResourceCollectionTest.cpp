/*
 * Drives a collection built for a real DVAAdView, feeding it requests, responses, data and
 * click-throughs and then reading back dictionaryRepresentation. The fixture sets kDocument as
 * main document. settle waits out the lock queue and runs the main-thread hops that queue more
 * lock work, so assertions see classification and reporter adoption land. Teardown switches greedy
 * collection back on, since the switch is process-wide and one test turns it off.
 */
#include "ads/display/DVAAdViewResourceCollection.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAEncoding.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using platform::values_for_testing::url;

// Both every request's main document and a resource URL, so a request for it is what the referrer
// fallback finds.
const char* kDocument = "http://127.0.0.1/creative";

// Each request carries a main document, so without a Referer header its parent is the resource
// recorded for that document, if any.
platform::URLRequest resourceRequest(std::string_view address, platform::HTTPHeaderFields headers = {},
                                     std::string_view document = kDocument)
{
    platform::URLRequest made(url(address));
    made.setAllHTTPHeaderFields(std::move(headers));
    made.setMainDocumentURL(url(document));
    return made;
}

// The record base64-encodes header names, values and addresses, so expectations are encoded the
// same way.
std::string base64(std::string_view text)
{
    return DVABase64EncodedString(platform::Data(text.begin(), text.end()));
}

class DVAAdViewResourceCollectionTest : public testing::Test {
protected:
    DVAAdViewResourceCollectionTest()
    {
        m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
        m_collection = DVAAdViewResourceCollection::create(*m_adView);
        m_collection->setMainDocumentURL(url(kDocument));
    }
    ~DVAAdViewResourceCollectionTest() override
    {
        // Queued work and main-thread hops must land before the ad view is destroyed.
        settle();
        // The switch is static, so later tests would otherwise inherit a disabled one.
        DVAAdViewResourceCollection::setGreedyCollectionEnabled(true);
        m_adView.reset();
        platform::drainMainLoop();
    }

    // Lets every queued step land, including the touch classification's trip through the main thread.
    void settle()
    {
        // Each round's sync read waits out the lock queue and the drain runs the main-thread hops;
        // the classification's lock, main, lock trip needs two rounds.
        for (int round = 0; round < 3; ++round) {
            (void)m_collection->mainDocumentURL();
            platform::drainMainLoop();
        }
    }
    void showAdWithReporter(platform::Dictionary settings)
    {
        auto ad = std::make_shared<DVAAd>();
        ad->setAdHTML("<p>ad</p>");
        ad->setAdBaseURL(url(kDocument));
        // The collection adopts this reporter only on its next adder call, after a main-thread
        // hop.
        ad->setSafeBrowsingReporter(DVASafeBrowsingReporter::initWithDictionary(settings));
        m_adView->setAd(ad);
    }
    platform::Array resources()
    {
        settle();
        auto record = m_collection->dictionaryRepresentation();
        const auto* list = record.get("resources");
        // An absent or non-array "resources" reads as empty.
        return list && list->asArray() ? *list->asArray() : platform::Array{};
    }
    static const platform::Dictionary& entry(const platform::Array& list, std::size_t index)
    {
        return *list.at(index).asDictionary();
    }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView;
    std::shared_ptr<DVAAdViewResourceCollection> m_collection;
};

TEST_F(DVAAdViewResourceCollectionTest, SightingsOfOneRequestMergeTheirHeadersUnlessTheyDisagree)
{
    // The second sighting's Accept differs only in name case, so it merges and brings two new
    // headers: three in all.
    m_collection->addURLRequest(resourceRequest("http://127.0.0.1/a.js", {{"Accept", "*/*"}}));
    m_collection->addURLRequest(resourceRequest(
        "http://127.0.0.1/a.js", {{"accept", "*/*"}, {"X-Zeva-Annotation-Seen", "1"}, {"Origin", "o"}}));
    // Same name, other value: a second resource.
    m_collection->addURLRequest(resourceRequest("http://127.0.0.1/a.js", {{"Accept", "text/html"}}));
    auto list = resources();
    ASSERT_EQ(list.size(), 2u) << "a header value that differs makes another request";
    const auto* headers = entry(list, 0).get("request")->asDictionary()->get("headers")->asArray();
    ASSERT_NE(headers, nullptr);
    EXPECT_EQ(headers->size(), 3u);
    EXPECT_EQ(entry(list, 0).get("url")->stringValue(), "http://127.0.0.1/a.js");
}

TEST_F(DVAAdViewResourceCollectionTest, RedirectsAndReferrersBuildTheResourceTree)
{
    // Resource 0; its main-document fallback finds its own URL, and it stays without a parent.
    m_collection->addURLRequest(resourceRequest(kDocument));
    auto first = resourceRequest("http://127.0.0.1/click");
    // Resource 1 is made by this response and takes the document as parent; its 302 leaves an
    // entry for the Location.
    m_collection->addURLResponseForRequest(
        platform::HTTPURLResponse(url("http://127.0.0.1/click"), 302,
                                  {{"Location", "http://127.0.0.1/landing/"}}),
        first);
    // The Location ends in a slash and this URL does not; expecting parent 1 shows that
    // normalization matches them.
    m_collection->addURLRequest(resourceRequest("http://127.0.0.1/landing"));
    auto again = resourceRequest("http://127.0.0.1/landing", {{"Referer", "http://127.0.0.1/click"}});
    again.setHTTPMethod("POST");
    // A different method makes resource 3; the redirect entry is spent, so its Referer leads to
    // resource 1.
    m_collection->addURLRequest(again);
    auto list = resources();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(entry(list, 1).get("parent_id")->integerValue(), 0) << "the document referred the click";
    EXPECT_EQ(entry(list, 2).get("parent_id")->integerValue(), 1)
        << "the redirect target is the click's child";
    EXPECT_EQ(entry(list, 3).get("parent_id")->integerValue(), 1)
        << "the redirect entry is used up: the second request falls back to its referrer";
    EXPECT_EQ(*entry(list, 1).get("child_ids"), platform::Value(platform::Array{2, 3}));
    EXPECT_EQ(entry(list, 0).get("parent_id"), nullptr);
}

TEST_F(DVAAdViewResourceCollectionTest, TheRecordScrubsCredentialsAndNumbersClickThroughsOnFromTheResources)
{
    // header_to_scrub adds X-Private to the excluded names; as the expectations show, Cookie and
    // Authorization go as well, whatever their case.
    showAdWithReporter({{"click_string", "cs-9"},
                        {"report_url", "https://sb.example.test/r"},
                        {"header_to_scrub", platform::Array{"X-Private"}}});
    for (int index = 0; index < 5; ++index) {
        m_collection->addURLRequest(resourceRequest(
            "http://127.0.0.1/r" + std::to_string(index),
            {{"CoOkIe", "id=1"}, {"Authorization", "Basic x"}, {"x-private", "p"}, {"Accept", "a"}}));
    }
    // A sighting with no headers still matches r0: five resources, not six.
    m_collection->addURLResponseForRequest(
        platform::HTTPURLResponse(url("http://127.0.0.1/r0"), 200, {{"Set-Cookie", "id=2"}, {"Server", "s"}}),
        resourceRequest("http://127.0.0.1/r0"));
    // Empty data still counts as a body, giving bodylength 0 and an empty body, unlike r0, which
    // got none.
    m_collection->addResourceDataForRequest(platform::Data{}, resourceRequest("http://127.0.0.1/r1"));
    m_collection->addClickthroughURL(url("https://land.example.test/one"));
    m_collection->addClickthroughURL(url("https://land.example.test/two"));
    settle();
    auto record = m_collection->dictionaryRepresentation();

    EXPECT_EQ(record.get("type")->integerValue(), 11);
    EXPECT_TRUE(record.get("page_url")->stringValue().starts_with("mobileapp::"));
    EXPECT_EQ(record.get("url")->stringValue(), kDocument);
    EXPECT_EQ(*record.get("creative_properties"),
              platform::Value(platform::Dictionary{{"click_string", "cs-9"}}));
    EXPECT_EQ(record.get("click_url")->stringValue(), "https://land.example.test/two");
    const auto& list = *record.get("resources")->asArray();
    // Five resources plus two click-throughs, numbered 5 and 6 and typed AfterTouch.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(entry(list, 5).get("id")->integerValue(), 5);
    EXPECT_EQ(entry(list, 6).get("id")->integerValue(), 6);
    EXPECT_EQ(entry(list, 6).get("ad_resource_type")->integerValue(), 2);

    auto requestHeaders = *entry(list, 0).get("request")->asDictionary()->get("headers");
    EXPECT_EQ(requestHeaders, platform::Value(platform::Array{
                                  platform::Dictionary{{"name", base64("Accept")}, {"value", base64("a")}}}));
    const auto& response = *entry(list, 0).get("response")->asDictionary();
    EXPECT_EQ(*response.get("headers"), platform::Value(platform::Array{platform::Dictionary{
                                            {"name", base64("Server")}, {"value", base64("s")}}}));
    EXPECT_EQ(response.get("firstline")->asDictionary()->get("code")->integerValue(), 200);
    EXPECT_EQ(response.get("bodylength"), nullptr) << "no data, no body keys";
    EXPECT_EQ(response.get("remote_ip")->stringValue(), base64("127.0.0.1"));
    const auto& empty = *entry(list, 1).get("response")->asDictionary();
    EXPECT_EQ(empty.get("bodylength")->integerValue(), 0);
    EXPECT_EQ(empty.get("body")->stringValue(), "");
}

TEST_F(DVAAdViewResourceCollectionTest, TouchesAndAutoClicksClassifyTheResources)
{
    // Settled before the touch, so it is typed BeforeTouch.
    m_collection->addURLRequest(resourceRequest("http://127.0.0.1/before"));
    settle();
    m_adView->setTouched(true);
    m_collection->addURLRequest(resourceRequest("http://127.0.0.1/after"));
    settle();
    EXPECT_FALSE(m_collection->isMalicious());
    // The same request as resource 0: re-typed to AutoClick, not added.
    m_collection->addAutoClickRequest(resourceRequest("http://127.0.0.1/before"));
    auto list = resources();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(entry(list, 0).get("ad_resource_type")->integerValue(), 3)
        << "an auto-click re-types a resource";
    EXPECT_EQ(entry(list, 1).get("ad_resource_type")->integerValue(), 2);
    EXPECT_TRUE(m_collection->isMalicious());
}

TEST_F(DVAAdViewResourceCollectionTest, ANewMainDocumentDropsTheReporterAndOnlyWithoutGreedinessTheResources)
{
    showAdWithReporter({{"click_string", "cs"}, {"report_url", "https://sb.example.test/r"}});
    // This adder call is what makes the collection adopt the reporter.
    m_collection->addURLRequest(resourceRequest("http://127.0.0.1/one"));
    m_collection->addResourceDataForRequest(platform::Data{'h', 'i'},
                                            resourceRequest("http://127.0.0.1/one"));
    settle();
    EXPECT_EQ(m_collection->resourceDataForRequest(resourceRequest("http://127.0.0.1/one")),
              (platform::Data{'h', 'i'}));
    ASSERT_NE(m_collection->dictionaryRepresentation().get("creative_properties"), nullptr);

    // A different URL, so the reporter goes; no adder follows, so nothing brings it back before
    // the record is read.
    m_collection->setMainDocumentURL(url("http://127.0.0.1:80/next"));
    EXPECT_EQ(resources().size(), 1u) << "greedy collection keeps what was gathered";
    EXPECT_EQ(m_collection->dictionaryRepresentation().get("creative_properties"), nullptr);

    DVAAdViewResourceCollection::setGreedyCollectionEnabled(false);
    // Now the change also clears the resources.
    m_collection->setMainDocumentURL(url("http://127.0.0.1:80/third"));
    EXPECT_TRUE(resources().empty());
}

TEST_F(DVAAdViewResourceCollectionTest, WhatAnAdMakesItKeepIsCapped)
{
    // Half the byte cap plus one: the first takes 4194305 bytes, the second only the 4194303 left,
    // the third none, 8388608 in all.
    platform::Data chunk(DVAAdViewResourceCollection::kMaximumContentBytes / 2 + 1, 'x');
    for (int index = 0; index < 3; ++index)
        m_collection->addResourceDataForRequest(
            chunk, resourceRequest("http://127.0.0.1/big" + std::to_string(index)));
    // Three resources exist already, so only 509 of these are kept.
    for (std::size_t index = 0; index < DVAAdViewResourceCollection::kMaximumResources; ++index)
        m_collection->addURLRequest(resourceRequest("http://127.0.0.1/many" + std::to_string(index)));
    settle();
    std::size_t kept = 0;
    for (int index = 0; index < 3; ++index) {
        auto data = m_collection->resourceDataForRequest(
            resourceRequest("http://127.0.0.1/big" + std::to_string(index)));
        kept += data ? data->size() : 0;
    }
    EXPECT_EQ(kept, DVAAdViewResourceCollection::kMaximumContentBytes);
    EXPECT_EQ(resources().size(), DVAAdViewResourceCollection::kMaximumResources);
}

TEST_F(DVAAdViewResourceCollectionTest, TheCollectionKnowsWhenItsAdViewIsGone)
{
    EXPECT_EQ(m_collection->adView(), m_adView.get());
    EXPECT_FALSE(m_collection->adViewIsGone());
    // The collection holds the ad view weakly, so destroying it shows in both checks.
    m_adView.reset();
    EXPECT_TRUE(m_collection->adViewIsGone());
    EXPECT_EQ(m_collection->adView(), nullptr);
}

} // namespace
} // namespace ads
