/*
 * Tests what a request puts into its parameters, how use-once extras and cacheability behave, how
 * parameters rebuild a request, how copies keep their class, and how the process-wide banner flags
 * and the description read. Most cases compare threadSafeParameters against expected keys and
 * values. ownKeys strips device and network keys so the checks depend only on the request.
 */
#include "ads/loading/DVARequest.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/services/AdvertisingIdentifier.h"

#include <gtest/gtest.h>

#include <set>

namespace ads {
namespace {

class DVARequestTest : public testing::Test {
protected:
    // The request's own keys: without the device's and the network's, and without the process-wide
    // banner flags another test may have raised.
    static std::set<std::string> ownKeys(const platform::Dictionary& parameters)
    {
        // Any key the device or network dictionary also has is dropped, even if the request set
        // the same key itself.
        auto device = DVADevice::sharedInstance().parameters();
        auto network = DVANetwork::sharedInstance().requestDictionary();
        std::set<std::string> keys;
        for (const auto& [key, value] : parameters) {
            // "dcs" and "dcr" are skipped because once raised they stay for the whole process,
            // whichever test raised them.
            if (!device.get(key) && !network.get(key) && key != "dcs" && key != "dcr")
                keys.insert(key);
        }
        return keys;
    }

    static std::shared_ptr<DVAExtras> extrasWith(platform::Dictionary parameters)
    {
        auto extras = std::make_shared<DVAExtras>();
        extras->setAdditionalParameters(std::move(parameters));
        return extras;
    }

    DVAScopedSettings m_settings;
};

TEST_F(DVARequestTest, EmptyRequestSendsOnlyWhatIsAlwaysThere)
{
    // An untouched request still sends five keys of its own.
    auto parameters = DVARequest().threadSafeParameters();
    EXPECT_EQ(ownKeys(parameters),
              (std::set<std::string>{"_request_object_properties", "ios_current_boot_timestamp_ms", "is_arr",
                                     "js", "request_origin"}));
    EXPECT_EQ(parameters.valueForKey("js"), platform::Value("zeva-sdk-i-v7.31.0"));
    EXPECT_EQ(parameters.valueForKey("is_arr"), platform::Value(false));
    EXPECT_EQ(parameters.valueForKey("request_origin"), platform::Value("pub"));
    EXPECT_EQ(parameters.valueForKey("_request_object_properties"),
              platform::Value(platform::Dictionary{{"class", "DVARequest"}}));
    // Only the type is checked, since the boot timestamp differs from run to run.
    EXPECT_TRUE(parameters.valueForKey("ios_current_boot_timestamp_ms").isDouble());
}

TEST_F(DVARequestTest, FullRequestSendsEveryField)
{
    ZARRequest request;
    request.setTestDevices({"Simulator"});
    request.setKeywords(std::vector<std::string>{"tea", "travel"});
    // Surrounding spaces and the newline are trimmed before the value is sent as "url".
    request.setContentURL("  https://example.com/phrases \n");
    request.setRequestAgent("mediator");
    request.setGender(2);
    request.setBirthdayWithMonthDayYear(2, 29, 1996);
    request.setLocationWithLatitudeLongitudeAccuracy(39.9042, 116.4074, 50);
    request.tagForChildDirectedTreatment(false);
    request.setCustomTargeting({{"section", "food"}});
    request.setPrivateMediationExtras(platform::Dictionary{{"mcan", "A"}});
    // Two format entries give native_templates "1,2" from their format values and
    // native_custom_templates "10,11", and each allowed response type becomes its own true key,
    // "ina" and "iba".
    request.setFormatParameters(platform::Array{
        platform::Dictionary{{"format", "1"}, {"allowed_response_types", platform::Array{"ina"}}},
        platform::Dictionary{{"format", "2"},
                             {"custom_template_ids", platform::Array{"10", "11"}},
                             {"allowed_response_types", platform::Array{"ina", "iba"}}},
    });
    request.setResponseType(3);
    request.setAdConfigurationParameters(platform::Dictionary{{"multiple_images", true}});
    // autoRefresh is sent as "is_arr".
    request.setAutoRefresh(true);
    request.registerAdNetworkExtras(extrasWith({{"gw", "1"}}));
    // The spaces are trimmed, so "ppid" is "user-7".
    request.setPublisherProvidedID(" user-7 ");
    request.setCategoryExclusions({"games"});
    // The experiment setting is sent as "eid", and the stored personalized-ad status is forwarded
    // inside "fwd_info" under its own key.
    DVASetSettingsObject("experiment_id_string", "e1");
    DVAUserDefaults().setObjectForKey(platform::Dictionary{{"npa", 1}}, "personalized_ad_status");

    auto parameters = request.threadSafeParameters();
    struct Case {
        const char* key;
        platform::Value value;
    };
    const Case cases[] = {
        {"kw", platform::Array{"tea", "travel"}},
        {"url", "https://example.com/phrases"},
        {"request_agent", "mediator"},
        {"cust_gender", "2"},
        {"cust_age", "19960229"},
        {"tag_for_child_directed_treatment", "0"},
        {"custom_targeting", platform::Dictionary{{"section", "food"}}},
        {"native_templates", "1,2"},
        {"native_version", 3},
        {"native_custom_templates", "10,11"},
        {"ina", true},
        {"iba", true},
        {"options", platform::Dictionary{{"multiple_images", true}}},
        {"is_arr", true},
        {"extras", platform::Dictionary{{"gw", "1"}}},
        {"ppid", "user-7"},
        {"category_exclusions", platform::Array{"games"}},
        {"eid", "e1"},
        {"fwd_info", platform::Dictionary{{"personalized_ad_status", platform::Dictionary{{"npa", 1}}}}},
        {"uule", *request.location()->dictionaryRepresentation()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        EXPECT_EQ(parameters.valueForKey(test.key), test.value);
    }
    auto properties = parameters.valueForKey("_request_object_properties");
    EXPECT_EQ(properties.asDictionary()->valueForKey("class"), platform::Value("ZARRequest"));
    // The test device list travels inside the request object properties, which lets a rebuilt
    // request get it back.
    EXPECT_EQ(properties.asDictionary()->valueForKey("testDevices"),
              platform::Value(platform::Array{"Simulator"}));
    EXPECT_FALSE(parameters.get("adtest")) << "\"Simulator\" names no real device";
}

TEST_F(DVARequestTest, ThisDeviceListedGetsTestAds)
{
    auto& advertising = platform::AdvertisingIdentifier::shared();
    // The tracking state is saved here and put back at the end, so later tests see it unchanged.
    bool trackingWasEnabled = advertising.isAdvertisingTrackingEnabled();
    advertising.setAdvertisingTrackingEnabled(true);
    DVARequest request;
    request.setTestDevices({"", DVADevice::sharedInstance().deviceIdentifier()});
    // Guarantees that the "adtest" match comes from the real device identifier in the list.
    ASSERT_FALSE(request.testDevices()[1].empty());
    EXPECT_EQ(request.threadSafeParameters().valueForKey("adtest"), platform::Value("on"));
    // With real test requests enabled, "test_request" is sent in place of "adtest".
    DVASetSettingsObject("dvas:realTestRequest:enabled", true);
    auto parameters = request.threadSafeParameters();
    EXPECT_EQ(parameters.valueForKey("test_request"), platform::Value(true));
    EXPECT_FALSE(parameters.get("adtest"));
    advertising.setAdvertisingTrackingEnabled(trackingWasEnabled);
}

TEST_F(DVARequestTest, EmptyValuesAreLeftOut)
{
    ZARRequest request;
    // Whitespace-only URL and PPID and empty custom targeting are all left out.
    request.setContentURL(" \n ");
    request.setCustomTargeting({});
    request.setPublisherProvidedID("  ");
    request.setFormatParameters(platform::Array{
        platform::Dictionary{{"format", "1"}, {"allowed_response_types", platform::Array{"ina"}}}});
    auto parameters = request.threadSafeParameters();
    for (const char* key : {"url", "custom_targeting", "ppid", "category_exclusions", "native_templates",
                            "native_version", "cust_age", "cust_gender"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(parameters.get(key));
    }
    // A format entry still gives its allowed response type key, while native_templates and
    // native_version stay absent with the response type left at 0.
    EXPECT_EQ(parameters.valueForKey("ina"), platform::Value(true));
}

TEST_F(DVARequestTest, UseOnceExtrasReachOneRead)
{
    DVARequest request;
    // Extras carrying "_ad" make the request uncacheable until the use-once read removes them.
    request.registerAdNetworkExtras(extrasWith({{"_useOnce", true}, {"_ad", platform::Dictionary{}}}));
    EXPECT_FALSE(request.cacheable());
    auto read = request.networkExtrasAdditionalParameters();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->get("_ad"));
    // The second read finds nothing, the parameters lose "extras", and the request is cacheable
    // again.
    EXPECT_FALSE(request.networkExtrasAdditionalParameters());
    EXPECT_FALSE(request.threadSafeParameters().get("extras"));
    EXPECT_TRUE(request.cacheable());
}

TEST_F(DVARequestTest, OnlyPlainExtrasWithoutAnAdAreCacheable)
{
    // Extras of any class name other than DVAExtras count as another network's extras.
    struct OtherNetworkExtras : DVAAdNetworkExtras {
        std::string className() const override { return "OtherNetworkExtras"; }
    };
    DVARequest request;
    request.registerAdNetworkExtras(extrasWith({{"gw", "1"}}));
    EXPECT_TRUE(request.cacheable());
    request.registerAdNetworkExtras(std::make_shared<OtherNetworkExtras>());
    EXPECT_FALSE(request.cacheable());
    request.removeAdNetworkExtrasFor("OtherNetworkExtras");
    EXPECT_TRUE(request.cacheable());
    // A null registration is refused, and the existing DVAExtras stays registered.
    request.registerAdNetworkExtras(nullptr);
    EXPECT_TRUE(request.adNetworkExtrasFor(DVAExtras::kClassName));
}

TEST_F(DVARequestTest, ParametersRebuildTheRequestOfTheirClass)
{
    ZARRequest original;
    original.setPublisherProvidedID("user-7");
    original.setCategoryExclusions({"games"});
    original.setGender(1);
    original.setBirthdayWithMonthDayYear(12, 31, 1980);
    original.setKeywords(std::vector<std::string>{"tea"});
    original.tagForChildDirectedTreatment(true);
    original.setTestDevices({"abc"});
    original.registerAdNetworkExtras(extrasWith({{"gw", "1"}}));
    auto parameters = original.threadSafeParameters();

    // The class named in "_request_object_properties" decides that a ZARRequest is rebuilt.
    auto rebuilt = DVARequest::requestWithParameters(parameters);
    ASSERT_EQ(rebuilt->className(), "ZARRequest");
    auto& zar = static_cast<ZARRequest&>(*rebuilt);
    EXPECT_EQ(zar.publisherProvidedID(), "user-7");
    EXPECT_EQ(zar.categoryExclusions(), std::vector<std::string>{"games"});
    EXPECT_EQ(zar.gender(), 1);
    EXPECT_EQ(zar.birthdayString(), "19801231");
    EXPECT_EQ(zar.childDirectedTreatment(), true);
    EXPECT_EQ(zar.testDevices(), std::vector<std::string>{"abc"});
    EXPECT_EQ(zar.networkExtrasAdditionalParameters(), (platform::Dictionary{{"gw", "1"}}));

    // "kw" as text instead of an array and "cust_gender" as a number instead of text are skipped,
    // and an unknown class name falls back to a plain DVARequest with default fields.
    platform::Dictionary wrongTypes{
        {"kw", "tea"},
        {"cust_gender", 1},
        {"_request_object_properties", platform::Dictionary{{"class", "NSObject"}}}};
    auto plain = DVARequest::requestWithParameters(wrongTypes);
    EXPECT_EQ(plain->className(), "DVARequest");
    EXPECT_FALSE(plain->keywords());
    EXPECT_EQ(plain->gender(), 0);
}

TEST_F(DVARequestTest, CopiesKeepTheirClassAndShareExtras)
{
    ZARRequest original;
    original.setPublisherProvidedID("user-7");
    original.registerAdNetworkExtras(extrasWith({{"gw", "1"}}));
    auto copy = original.copy();
    EXPECT_EQ(copy->className(), "ZARRequest");
    // Both requests hold the same extras object, not equal copies of it.
    EXPECT_EQ(copy->adNetworkExtrasFor(DVAExtras::kClassName),
              original.adNetworkExtrasFor(DVAExtras::kClassName));
    EXPECT_EQ(copy->threadSafeParameters().valueForKey("ppid"), platform::Value("user-7"));
}

TEST_F(DVARequestTest, BannerFlagsStayForEveryLaterRequest)
{
    // Raised once, the flags appear on each of the next two fresh requests.
    DVANoteValidAdSizesSet();
    DVANoteBannerResized();
    for (int request = 0; request < 2; ++request) {
        auto parameters = DVARequest().threadSafeParameters();
        EXPECT_EQ(parameters.valueForKey("dcs"), platform::Value("1"));
        EXPECT_EQ(parameters.valueForKey("dcr"), platform::Value("1"));
    }
}

TEST_F(DVARequestTest, DescriptionListsWhatIsSet)
{
    DVARequest request;
    request.setGender(1);
    request.setBirthdayWithMonthDayYear(1, 2, 1990);
    auto text = request.description();
    // Starts with the class name and address; the set fields follow, gender 1 shown as "Male" and
    // the birthday as yyyyMMdd.
    EXPECT_EQ(text.rfind("<DVARequest 0x", 0), 0u);
    EXPECT_TRUE(text.ends_with(": \ngender:Male\nbirthday:19900102>")) << text;
}

} // namespace
} // namespace ads
