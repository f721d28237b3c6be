/*
 * Tests the search request's parameter encoding and rebuilding, and the dynamic-height search
 * request's URL fragment and option handling. searchOf picks out the nested "search" dictionary,
 * so each test compares only the search options and not the base request's keys. The expected
 * colour texts follow colorText's cutting of components, and the expected fragments show the
 * sorted key order and percent escaping.
 */
#include "ads/loading/DVASearchRequest.h"
#include "ads/loading/DVADynamicHeightSearchRequest.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

const platform::Dictionary& searchOf(const platform::Dictionary& parameters)
{
    // Returned when there is no "search" dictionary, so a missing key makes the comparison unequal
    // instead of dereferencing null.
    static const platform::Dictionary none;
    const platform::Value* search = parameters.get("search");
    return search && search->asDictionary() ? *search->asDictionary() : none;
}

TEST(DVASearchRequestTest, AnEmptyRequestStillSendsItsSizesAndFirstChoices)
{
    DVASearchRequest request;
    // Four keys appear even with nothing set: the two sizes, which are always written, and the two
    // enumerations at their first names.
    EXPECT_EQ(searchOf(request.threadSafeParameters()),
              platform::Dictionary(
                  {{"headersize", "0"}, {"bthick", "0"}, {"btype", "none"}, {"callbuttoncolor", "light"}}));
    EXPECT_FALSE(request.cacheable());
}

TEST(DVASearchRequestTest, OptionsGoUnderSearchAndComeBackWhenRebuilt)
{
    DVASearchRequest request;
    request.setQuery("cheap flights");
    // Grey 0.5 becomes 127 per component, hence "#7f7f7f"; the header colour's 0.2 becomes 51,
    // hence "#ff0033".
    request.setBackgroundSolid(platform::Color(0.5, 0.5, 0.5));
    request.setHeaderColor(platform::Color(1, 0, 0.2));
    request.setFontFamily("Noto Sans");
    request.setHeaderTextSize(18);
    // Border type 2 and call button colour 2 are sent as their table names, "dotted" and "dark".
    request.setBorderType(2);
    request.setBorderThickness(3);
    request.setCustomChannels("travel");
    request.setCallButtonColor(2);
    platform::Dictionary parameters = request.threadSafeParameters();
    EXPECT_EQ(searchOf(parameters), platform::Dictionary({{"q", "cheap flights"},
                                                          {"bgcolor", "#7f7f7f"},
                                                          {"hcolor", "#ff0033"},
                                                          {"font", "Noto Sans"},
                                                          {"headersize", "18"},
                                                          {"btype", "dotted"},
                                                          {"bthick", "3"},
                                                          {"channel", "travel"},
                                                          {"callbuttoncolor", "dark"}}));

    // Both rebuilding from the parameters and copying the rebuilt request must give back the same
    // search dictionary.
    auto rebuilt = DVASearchRequest::initWithParameters(parameters);
    EXPECT_EQ(searchOf(rebuilt->threadSafeParameters()), searchOf(parameters));
    EXPECT_EQ(searchOf(rebuilt->copy()->threadSafeParameters()), searchOf(parameters));
}

TEST(DVASearchRequestTest, UnknownNamesAndOutOfRangeValuesAreLeftOut)
{
    DVASearchRequest request;
    // Both values are out of range: border types run from 0 to 3 and call button colours from 0 to
    // 2.
    request.setBorderType(7);
    request.setCallButtonColor(3);
    platform::Dictionary search = searchOf(request.threadSafeParameters());
    EXPECT_FALSE(search.contains("btype"));
    EXPECT_FALSE(search.contains("callbuttoncolor"));

    // Unknown names and a number where colour text is expected are skipped one by one, so every
    // field keeps its default.
    auto rebuilt = DVASearchRequest::initWithParameters(
        {{"search", platform::Dictionary{{"btype", "thick"}, {"callbuttoncolor", "loud"}, {"bgcolor", 12}}}});
    EXPECT_EQ(rebuilt->borderType(), 0u);
    EXPECT_EQ(rebuilt->callButtonColor(), 0u);
    EXPECT_FALSE(rebuilt->backgroundColor());
}

TEST(DVASearchRequestTest, AGradientNeedsBothColoursAndReplacesTheSolidBackground)
{
    DVASearchRequest request;
    request.setBackgroundSolid(platform::Color::whiteColor());
    // Only one colour is given, so the solid white background stays.
    request.setBackgroundGradientFromToColor(platform::Color::blackColor(), std::nullopt);
    EXPECT_TRUE(request.backgroundColor());
    request.setBackgroundGradientFromToColor(platform::Color::blackColor(), platform::Color::whiteColor());
    EXPECT_FALSE(request.backgroundColor());
    // The gradient's second colour, white, is sent as "#ffffff".
    EXPECT_EQ(searchOf(request.threadSafeParameters()).get("gradientto")->stringValue(), "#ffffff");
}

TEST(DVADynamicHeightSearchRequestTest, TheFragmentCarriesEveryOptionSortedAndEscaped)
{
    DVADynamicHeightSearchRequest request;
    request.setQuery("shoes & socks");
    request.setAdTestEnabled(false);
    request.setNumberOfAds(2);
    request.setTitleFontSize(12.5);
    request.setBoldTitleEnabled(true);
    request.setAdvancedOptionValueForKey("x", "pubId");
    request.setAdvancedOptionValueForKey("evil.example", "customDomain");
    // The keys come out sorted, the query's spaces and ampersand are percent-escaped, and booleans
    // appear as "off" and "1". The ad unit ID replaces the "pubId" option set above.
    std::string fragment = request.dynamicHeightAdURLFragmentsWithAdUnitID("/123/search");
    EXPECT_EQ(fragment, "OSType=iOS&SDKVersion=zeva-sdk-i-v7.31.0&adTest=off&fontSizeTitle=12.5&number=2&"
                        "pubId=%2F123%2Fsearch&query=shoes%20%26%20socks&titleBold=1");
    // The "customDomain" option becomes the host of the URL, and the fragment follows the "#".
    EXPECT_EQ(request.DSADynamicHeightSearchRequestURLWithAdUnitID("/123/search").absoluteString(),
              "https://evil.example/afs/ads/i/webview.html#" + fragment);
}

TEST(DVADynamicHeightSearchRequestTest, AnOptionKeepsItsLastValueAndANilStringChangesNothing)
{
    DVADynamicHeightSearchRequest request;
    request.setChannel("first");
    request.setChannel("second");
    // A null channel leaves the stored option at its last value, "second", while the channel
    // getter reports nothing.
    request.setChannel(std::nullopt);
    EXPECT_FALSE(request.channel());
    EXPECT_EQ(*request.requestParameters().get("channel"), platform::Value("second"));
    // An array is not taken as a value for this option, so the stored channel stays "second".
    request.setAdvancedOptionValueForKey(platform::Array{}, "channel");
    EXPECT_EQ(*request.requestParameters().get("channel"), platform::Value("second"));

    // An empty "customDomain" falls back to kDefaultHost.
    request.setAdvancedOptionValueForKey("", "customDomain");
    EXPECT_EQ(request.DSADynamicHeightSearchRequestURLWithAdUnitID("p").host(),
              DVADynamicHeightSearchRequest::kDefaultHost);
    auto copy = request.copy();
    // copy returns a DVARequest, so the cast first checks that the copy kept its dynamic type
    // before its parameters are compared.
    auto* copied = dynamic_cast<DVADynamicHeightSearchRequest*>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->requestParameters(), request.requestParameters());
}

} // namespace
} // namespace ads
