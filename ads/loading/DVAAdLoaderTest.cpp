/*
 * Drives DVAAdLoader from load to delegate over the slot fixture's recording fakes, with test
 * native classes registered by type and a delegate that writes every call into one shared log. A
 * test makes a loader, has respond() load and hand a fetched native body to it, answers each
 * entry's support page with preprocess() and finishes each ad's assets with loadAssets(). Both of
 * these drain the main loop, since the loader's next step comes on a later turn. The log's order
 * then shows what reached the delegate and when. The option and mediation tests call the
 * configuration and mediation interfaces directly.
 */
#include "ads/loading/DVAAdLoader.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdFetcher.h"
#include "ads/loading/DVAAdTestSupport.h"
#include "ads/loading/DVAMediationTestSupport.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <map>

namespace ads {
namespace {

// What the delegate and the ads tell the test, in order: "ad <class> <id>", "fail <code> <text>",
// "finished".
using Log = std::vector<std::string>;

class TestClass;

// An ad made from the first ad of a preprocessed response: its "id" names it, "invalid" makes its
// configuration invalid; its assets load when the test says.
class TestAd final : public DVALoadable {
public:
    // valid is fixed at construction and returned by every configuration check. The log is held by
    // reference and must outlive the ad.
    TestAd(std::shared_ptr<DVALoadableClass> adClass, std::string identifier, bool valid, Log& log)
        : identifier(std::move(identifier)), m_adClass(std::move(adClass)), m_valid(valid), m_log(log)
    {
    }
    std::shared_ptr<DVALoadableClass> adClass() const override { return m_adClass; }
    bool hasValidConfigurationForRequestParameters(const platform::Dictionary* parameters) override
    {
        // Keeps what the loader checked the ad against, so a test can compare it with the class's
        // request parameters; nullopt when null was passed.
        checkedParameters = parameters ? std::optional(*parameters) : std::nullopt;
        return m_valid;
    }
    void setSlot(std::shared_ptr<DVASlot> slot) override { this->slot = std::move(slot); }
    void setAdUnitID(std::string adUnitID) override { this->adUnitID = std::move(adUnitID); }
    void setRootViewController(platform::ViewController*) override {}
    void
    loadAssetsWithCompletionHandler(std::function<void(std::optional<platform::Error>)> completion) override
    {
        // Holds the completion instead of calling it, so assets finish only when loadAssets runs
        // it, in whatever order the test picks.
        assetCompletion = std::move(completion);
    }
    void adLoaderDidReceiveAd(DVAAdLoader&) override
    {
        // Writes "ad <class> <id>", so the log shows which class the delegate received, such as
        // the unified class for a wrapped content ad.
        m_log.push_back("ad " + m_adClass->className() + " " + identifier);
    }
    std::shared_ptr<DVALoadable> unifiedAd() override
    {
        // The wrapper is a new valid ad of the unified class with the same identifier and log. It
        // is not added to the made list, so loadAssets never finds it.
        return unifiedClass ? std::make_shared<TestAd>(unifiedClass, identifier, true, m_log) : nullptr;
    }

    const std::string identifier;
    // The class of the unified ad that wraps it; none for an ad no unified ad wraps.
    std::shared_ptr<DVALoadableClass> unifiedClass;
    std::shared_ptr<DVASlot> slot;
    std::string adUnitID;
    std::optional<platform::Dictionary> checkedParameters;
    std::function<void(std::optional<platform::Error>)> assetCompletion;

private:
    std::shared_ptr<DVALoadableClass> m_adClass;
    bool m_valid;
    Log& m_log;
};

class TestClass final : public DVALoadableClass, public std::enable_shared_from_this<TestClass> {
public:
    TestClass(std::string name, std::string protocol, platform::Dictionary parameters, Log& log,
              std::vector<std::shared_ptr<TestAd>>& made)
        : m_name(std::move(name)), m_protocol(std::move(protocol)), m_parameters(std::move(parameters)),
          m_log(log), m_made(made)
    {
    }
    std::string className() const override { return m_name; }
    std::string requiredDelegateProtocol() const override { return m_protocol; }
    platform::Dictionary requestParametersForAdLoader(const DVAAdLoader&) const override
    {
        return m_parameters;
    }
    platform::ErrorOr<void> canInitWithAdLoaderError(const DVAAdLoader&) const override
    {
        // Refusal gives domain "TestDomain", code 7 and the text "not allowed here". The refusal
        // case checks that the loader carries it as the underlying error of its own failure.
        if (canInit)
            return {};
        return platform::Error("TestDomain", 7, "not allowed here");
    }
    std::shared_ptr<DVALoadable> initWithDictionaryOptions(const platform::Dictionary& dictionary,
                                                           const DVAAdConfiguration&) const override
    {
        // A missing or non-string "id" names the ad "?". Any "invalid" key, whatever its value,
        // makes the ad's configuration invalid.
        const platform::Value* identifier = dictionary.get("id");
        // shared_from_this in a const method yields a pointer to const, cast back so the ad can
        // hold its class as a plain DVALoadableClass. This needs the class to be owned by a
        // shared_ptr, as TestClasses does.
        auto ad =
            std::make_shared<TestAd>(std::const_pointer_cast<TestClass>(shared_from_this()),
                                     identifier && identifier->isString() ? *identifier->asString() : "?",
                                     !dictionary.contains("invalid"), m_log);
        ad->unifiedClass = unifiedClass;
        // Every ad made is recorded, invalid ones too, so loadAssets can find it by identifier.
        m_made.push_back(ad);
        madeFrom.push_back(dictionary);
        return ad;
    }

    bool canInit{true};
    std::shared_ptr<DVALoadableClass> unifiedClass;
    mutable std::vector<platform::Dictionary> madeFrom;

private:
    std::string m_name;
    std::string m_protocol;
    platform::Dictionary m_parameters;
    Log& m_log;
    std::vector<std::shared_ptr<TestAd>>& m_made;
};

// The native classes by type identifier; a response's first ad names its class by "type" ("1", "2", ...).
class TestClasses final : public DVANativeAdClasses {
public:
    explicit TestClasses(Log& log)
    {
        // Every class shares the test's log and one made list, so ads of all classes land in the
        // same list.
        auto add = [&](const char* type, const char* name, const char* protocol,
                       platform::Dictionary parameters) {
            classes[type] = std::make_shared<TestClass>(name, protocol, std::move(parameters), log, made);
        };
        // Content, app-install and unified classes all ask for "ina" responses. A loader's format
        // parameters carry one such dictionary per accepted class.
        platform::Dictionary nativeParameters{{"allowed_response_types", platform::Array{"ina"}}};
        add("1", kDVANativeContentAdClassName, kDVANativeContentAdLoaderDelegate, nativeParameters);
        add("2", kDVANativeAppInstallAdClassName, kDVANativeAppInstallAdLoaderDelegate, nativeParameters);
        add("6", kDVAUnifiedNativeAdClassName, kDVAUnifiedNativeAdLoaderDelegate, nativeParameters);
        // The banner class asks for "iba" responses and lists the medium rectangle in sz_array.
        // The loader reads that list for its valid sizes and bounds.
        add("-1", kZARBannerViewClassName, "ZARBannerAdLoaderDelegate",
            {{"allowed_response_types", platform::Array{"iba"}},
             {"sz_array", platform::Array{DVAMakeNSValueFromAdSize(kDVAAdSizeMediumRectangle)}}});
        // A unified ad wraps content and app-install ads.
        classes["1"]->unifiedClass = classes["2"]->unifiedClass = classes["6"];
    }
    std::shared_ptr<DVALoadableClass> adClassForAdTypeID(std::string_view adTypeID) override
    {
        auto found = classes.find(std::string(adTypeID));
        return found == classes.end() ? nullptr : found->second;
    }
    std::shared_ptr<DVALoadableClass> adClassForNativeResponse(const platform::Value& response) override
    {
        // The type comes from the response's first ad. A missing first ad, a missing type or a
        // non-string type gives no class, and an unknown type gives null through
        // adClassForAdTypeID.
        const platform::Dictionary* ad = DVAFirstAdFromNativeResponse(response);
        const platform::Value* type = ad ? ad->get("type") : nullptr;
        return type && type->isString() ? adClassForAdTypeID(*type->asString()) : nullptr;
    }

    std::map<std::string, std::shared_ptr<TestClass>> classes;
    std::vector<std::shared_ptr<TestAd>> made;
};

class RecordingAdLoaderDelegate final : public platform::Weakable, public DVAAdLoaderDelegate {
public:
    RecordingAdLoaderDelegate(Log& log, std::set<std::string> protocols)
        : m_log(log), m_protocols(std::move(protocols))
    {
    }
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override
    {
        // Logs code and localized text, for example "fail 1 Request Error: No ad to show.". It
        // also keeps the error for the test that inspects its underlying error.
        m_log.push_back("fail " + std::to_string(error.code()) + " " + error.localizedDescription());
        errors.push_back(error);
    }
    void adLoaderDidFinishLoading(DVAAdLoader&) override { m_log.push_back("finished"); }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        // Only the protocols given at construction are adopted. setDelegate's check for each
        // accepted class asks through here.
        return m_protocols.contains(std::string(protocol));
    }
    std::string className() const override { return "RecordingAdLoaderDelegate"; }

    std::vector<platform::Error> errors;

private:
    Log& m_log;
    std::set<std::string> m_protocols;
};

// Returned as a const option, the form the loader's option list takes. The count passes through
// unchecked, so a test can ask for 0.
std::shared_ptr<const DVAAdLoaderOptions> multipleAds(int64_t count)
{
    auto options = std::make_shared<DVAMultipleAdsAdLoaderOptions>();
    options->numberOfAds = count;
    return options;
}

// A loader over the slot fixture's recording neighbours: the test answers the ad URL, the fetched
// response, each entry's support page and each ad's assets.
class DVAAdLoaderTest : public testing::Test {
protected:
    DVAAdLoaderTest()
    {
        // Points the native support page at a test URL and registers the test classes, so loaders
        // built afterwards resolve their types through them.
        m_settings.set("native_ad_support_url", "https://ads.example/native-ad-support.html");
        DVARegisterNativeAdClasses(m_classes);
    }
    // The loader goes before any member it refers to.
    ~DVAAdLoaderTest() override { m_loader.reset(); }

    void makeLoader(std::vector<std::string> adTypes,
                    std::vector<std::shared_ptr<const DVAAdLoaderOptions>> options = {},
                    std::set<std::string> protocols = {kDVANativeContentAdLoaderDelegate,
                                                       kDVANativeAppInstallAdLoaderDelegate})
    {
        // Each loader gets a fresh delegate with only the given protocols. The default pair covers
        // content and app-install classes.
        m_delegate = std::make_unique<RecordingAdLoaderDelegate>(m_log, std::move(protocols));
        // Made with the unit "/1/native", which each delivered ad and the mediated ad must then
        // carry.
        m_loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("/1/native", nullptr,
                                                                                 adTypes, options);
        // setDelegate may refuse this delegate and leave delegate() null, as the protocol test
        // checks.
        m_loader->setDelegate(m_delegate.get());
    }
    // Loads and has the server answer with `response` as the native ad's body.
    void respond(const std::string& response)
    {
        // A null request loads a plain one. Exactly one requester must exist afterwards, so a test
        // that loads more than once must clear the fixture's records first.
        m_loader->loadRequest(nullptr);
        ASSERT_EQ(m_fixture.m_builder->requesters.size(), 1u);
        // Answering the ad URL makes the fetcher start exactly one ad.
        m_fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/native"}});
        ASSERT_EQ(m_fixture.m_fetcher->ads.size(), 1u);
        auto ad = m_fixture.m_fetcher->ads.back();
        // Marking the fetched body as native makes the loader split it into entries rather than
        // show it.
        ad->setResponseType(DVAAdResponseType::Native);
        ad->setAdHTML(response);
        // Reports the fetch through the fetcher's recorded delegate, which it holds weakly, hence
        // lock().
        m_fixture.m_fetcher->delegates.back().lock()->adFetcherDidFetchAd(ad);
    }
    // The support page of entry `index` answers with a response whose first ad is `ad`.
    void preprocess(std::size_t index, const platform::Dictionary& ad)
    {
        // The fixture's own slot made the first ad view; each entry's preprocessor one more.
        ASSERT_LT(index + 1, m_fixture.m_display->adViews.size());
        // The fixture's own slot made adViews[0], so entry i's support page is adViews[i + 1]; for
        // example, entry 2 answers through adViews[3].
        auto* page = static_cast<const platform::View*>(m_fixture.m_display->adViews[index + 1]);
        platform::Dictionary answer{{"ads", platform::Array{ad}}};
        // The page answers by posting "nativeAdPreProcess" from itself with a "success" JSON of
        // {"ads": [ad]}. The loader then builds the ad from the class its first ad's type names.
        platform::NotificationCenter::defaultCenter().post("nativeAdPreProcess", page,
                                                           {{"success", platform::toJson(answer)}});
        // The loader acts on a later turn, so the loop is drained before the test looks at the
        // log.
        platform::drainMainLoop();
    }
    // Completes the assets of the ad named `identifier`.
    void loadAssets(const std::string& identifier, std::optional<platform::Error> error = std::nullopt)
    {
        for (const auto& ad : m_classes->made) {
            if (ad->identifier == identifier && ad->assetCompletion) {
                // exchange clears the completion before calling it. A second call for the same
                // identifier then finds nothing pending and fails the test instead of finishing
                // the assets twice.
                std::exchange(ad->assetCompletion, nullptr)(error);
                platform::drainMainLoop();
                return;
            }
        }
        // Reached when no ad of that identifier is waiting, for example one never preprocessed or
        // one already finished.
        ADD_FAILURE() << "no ad " << identifier << " is loading assets";
    }
    // The request the loader's slot is loading, read to check what the loader put into it.
    const DVARequest& loadingRequest() { return *m_loader->slot()->loadingRequest(); }

    DVAScopedRegistrations m_registrations;
    DVAScopedSettings m_settings;
    DVAScopedRecordingAdTracking m_tracking;
    SlotFixture m_fixture;
    Log m_log;
    // Declared after m_log because the classes keep a reference to it, and members are built in
    // declaration order.
    std::shared_ptr<TestClasses> m_classes{std::make_shared<TestClasses>(m_log)};
    std::unique_ptr<RecordingAdLoaderDelegate> m_delegate;
    std::unique_ptr<DVAAdLoader> m_loader;
};

TEST_F(DVAAdLoaderTest, AdsReachTheDelegateInTheOrderOfTheResponseWhateverOrderTheirAssetsLoadIn)
{
    // Three ads are asked for, and the response below has three entries.
    makeLoader({"1"}, {multipleAds(3)});
    respond(R"({"slots":[{"n":0},{"n":1},{"n":2}]})");
    EXPECT_EQ(loadingRequest().responseType(), 3) << "the native response version";
    // max_num_ads 3 is the only configuration parameter, since no other option was given.
    EXPECT_EQ(loadingRequest().adConfigurationParameters(), platform::Dictionary({{"max_num_ads", 3}}));
    platform::Array expectedFormats{platform::Dictionary{{"allowed_response_types", platform::Array{"ina"}}}};
    // One format entry per accepted class, holding that class's request parameters; here only the
    // content class.
    EXPECT_EQ(loadingRequest().formatParameters(), expectedFormats);
    ASSERT_EQ(m_fixture.m_fetcher->urls.size(), 4u) << "one support page per entry";

    // The support pages answer out of order (2, 0, 1), so ad c is built first. The order in which
    // ads are built does not decide the order of delivery.
    preprocess(2, {{"type", "1"}, {"id", "c"}});
    preprocess(0, {{"type", "1"}, {"id", "a"}});
    preprocess(1, {{"type", "1"}, {"id", "b"}});
    // b and c finish their assets before a, but nothing is delivered while entry 0 is still
    // pending.
    loadAssets("b");
    loadAssets("c");
    EXPECT_EQ(m_log, Log{}) << "the first ad holds the others back";
    EXPECT_TRUE(m_loader->isLoading());
    // Once a is in, a, b and c go out in response order, and loading finishes in the same drain.
    loadAssets("a");

    EXPECT_EQ(m_log, (Log{"ad DVANativeContentAd a", "ad DVANativeContentAd b", "ad DVANativeContentAd c",
                          "finished"}));
    EXPECT_FALSE(m_loader->isLoading());
    ASSERT_EQ(m_classes->made.size(), 3u);
    for (const auto& ad : m_classes->made) {
        // Each ad received the slot, the unit and the class's request parameters for its validity
        // check.
        EXPECT_TRUE(ad->slot) << "each ad keeps the slot its support page is loaded in";
        EXPECT_EQ(ad->adUnitID, "/1/native");
        EXPECT_EQ(ad->checkedParameters,
                  platform::Dictionary({{"allowed_response_types", platform::Array{"ina"}}}));
    }
}

TEST_F(DVAAdLoaderTest, FewerAdsThanRequestedEndWithNoFillAfterTheLastAd)
{
    makeLoader({"1"}, {multipleAds(3)});
    // Two entries against three ads asked for. After both ads, the missing one is reported as a
    // no-fill with code 1 before the loader finishes.
    respond(R"({"slots":[{"n":0},{"n":1}]})");
    preprocess(0, {{"type", "1"}, {"id", "a"}});
    preprocess(1, {{"type", "1"}, {"id", "b"}});
    loadAssets("a");
    loadAssets("b");
    EXPECT_EQ(m_log, (Log{"ad DVANativeContentAd a", "ad DVANativeContentAd b",
                          "fail 1 Request Error: No ad to show.", "finished"}));
}

TEST_F(DVAAdLoaderTest, EntriesThatGiveNoUsableAdFailAtTheirPlaceInTheOrder)
{
    makeLoader({"1"}, {multipleAds(4)});
    // Four empty entries, so each support page alone decides its entry's outcome.
    respond(R"({"slots":[{},{},{},{}]})");
    // Type "2" is registered but not among the types this loader was made with, so entry 0 fails
    // as an invalid response (code 13).
    preprocess(0, {{"type", "2"}, {"id", "not asked for"}});
    // The class is accepted but the ad's configuration is invalid, which also gives code 13.
    preprocess(1, {{"type", "1"}, {"id", "invalid"}, {"invalid", true}});
    preprocess(2, {{"type", "1"}, {"id", "assets fail"}});
    preprocess(3, {{"type", "1"}, {"id", "good"}});
    // good finishes first but waits behind entry 2. Once entry 2's assets fail with code 11, both
    // go out in order.
    loadAssets("good");
    loadAssets("assets fail", platform::Error("TestDomain", 1, "no image"));
    EXPECT_EQ(m_log,
              (Log{"fail 13 Request Error: Received invalid response.",
                   "fail 13 Request Error: Received invalid response.",
                   "fail 11 Error loading native ad assets.", "ad DVANativeContentAd good", "finished"}));
}

TEST_F(DVAAdLoaderTest, AResponseThatIsNotJSONOrHasNoEntriesFailsTheLoad)
{
    // A non-JSON body gives an invalid response (code 13). A JSON body with an empty slots list
    // gives a no-fill (code 1).
    const std::vector<std::pair<const char*, Log>> cases = {
        {"<p>html</p>", {"fail 13 Request Error: Received invalid response.", "finished"}},
        {R"({"slots":[]})", {"fail 1 Request Error: No ad to show.", "finished"}},
    };
    for (const auto& [response, expected] : cases) {
        SCOPED_TRACE(response);
        m_log.clear();
        // Clears the fixture's records so respond's one-requester and one-ad assertions hold for
        // the next case.
        m_fixture.m_builder->requesters.clear();
        m_fixture.m_fetcher->ads.clear();
        m_fixture.m_fetcher->delegates.clear();
        makeLoader({"1"});
        respond(response);
        // The failure comes on a later turn, so the loop is drained once more before checking.
        platform::drainMainLoop();
        EXPECT_EQ(m_log, expected);
        EXPECT_FALSE(m_loader->isLoading());
    }
}

TEST_F(DVAAdLoaderTest, LoadsThatCannotStartFailOnALaterTurnWithTheirReason)
{
    struct Case {
        const char* name;
        std::vector<std::string> adTypes;
        std::vector<std::shared_ptr<const DVAAdLoaderOptions>> options;
        std::function<void(DVAScopedSettings&, TestClasses&)> prepare;
        const char* expected;
    };
    // An empty type list and one unknown type among known ones both leave the loader without a
    // configuration. So both report the same "at least one ad type" error with code 0.
    const std::vector<Case> cases = {
        {"no types", {}, {}, nullptr, "fail 0 Must specify at least one ad type."},
        {"unknown type", {"1", "9"}, {}, nullptr, "fail 0 Must specify at least one ad type."},
        {"unified switched off",
         {"6"},
         {},
         [](auto& settings, auto&) { settings.set("dvas:unified_native_ad:enable", false); },
         "fail 0 Requesting unified native ad is disabled."},
        {"no ads asked for", {"1"}, {multipleAds(0)}, nullptr, "fail 0 Requested ad count must be positive."},
        {"class refuses",
         {"1"},
         {},
         [](auto&, auto& classes) { classes.classes["1"]->canInit = false; },
         "fail 0 not allowed here"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_log.clear();
        // The refusal case changes the shared content class, so canInit is reset before each case.
        m_classes->classes["1"]->canInit = true;
        if (testCase.prepare)
            testCase.prepare(m_settings, *m_classes);
        // The delegate adopts the content and unified protocols, so loaders of types "1" or "6"
        // accept it.
        makeLoader(testCase.adTypes, testCase.options,
                   {kDVANativeContentAdLoaderDelegate, kDVAUnifiedNativeAdLoaderDelegate});
        m_loader->loadRequest(nullptr);
        // loadRequest reports nothing itself. Each error arrives on the drained turn, followed by
        // "finished".
        EXPECT_EQ(m_log, Log{}) << "never from inside loadRequest";
        platform::drainMainLoop();
        EXPECT_EQ(m_log, (Log{testCase.expected, "finished"}));
        // No case gets as far as a request to the server.
        EXPECT_TRUE(m_fixture.m_builder->requesters.empty());
    }
    ASSERT_FALSE(m_delegate->errors.empty());
    // The last case is the class's refusal. Its code-7 error comes back as the underlying error of
    // the code-0 failure.
    auto underlying = DVAUnderlyingError(m_delegate->errors.back());
    ASSERT_TRUE(underlying) << "a class's refusal is carried as the underlying error";
    EXPECT_EQ(underlying->localizedDescription(), "not allowed here");
}

TEST_F(DVAAdLoaderTest, ASecondLoadWhileLoadingIsIgnored)
{
    makeLoader({"1"});
    m_loader->loadRequest(nullptr);
    m_loader->loadRequest(nullptr);
    platform::drainMainLoop();
    // The second call is ignored, so only one requester exists. With no answer from the server,
    // the log stays empty.
    EXPECT_EQ(m_fixture.m_builder->requesters.size(), 1u);
    EXPECT_EQ(m_log, Log{});
}

TEST_F(DVAAdLoaderTest, AUnifiedDelegateGetsContentAdsWrappedAsUnifiedAds)
{
    // Only the unified protocol is adopted, yet the loader of types "1" and "6" accepts the
    // delegate.
    makeLoader({"1", "6"}, {}, {kDVAUnifiedNativeAdLoaderDelegate});
    EXPECT_EQ(m_loader->delegate(), m_delegate.get()) << "unified stands in for the content protocol";
    // A response without a slots list still gives one entry, answered by entry 0's support page.
    respond(R"({"type":"1"})");
    preprocess(0, {{"type", "1"}, {"id", "a"}});
    loadAssets("a");
    // The content ad reaches the delegate as its unified wrapper, so the log names the unified
    // class.
    EXPECT_EQ(m_log, (Log{"ad DVAUnifiedNativeAd a", "finished"}));
}

TEST_F(DVAAdLoaderTest, ADelegateWithoutTheClassesProtocolIsRefused)
{
    // Content is adopted but app-install is not, so setDelegate refuses the delegate.
    makeLoader({"1", "2"}, {}, {kDVANativeContentAdLoaderDelegate});
    // No delegate was set before, so refusal leaves delegate() null.
    EXPECT_EQ(m_loader->delegate(), nullptr);
}

TEST_F(DVAAdLoaderTest, BannerSizesOfTheClassesSizeTheSlot)
{
    makeLoader({"-1"}, {}, {"ZARBannerAdLoaderDelegate"});
    // No class sizes are stored before a load, so the bounds fall back to the banner's 320 by 50
    // at the origin.
    EXPECT_EQ(m_loader->bounds(), (platform::Rect{{0, 0}, {320, 50}})) << "the banner's size before a load";
    m_loader->loadRequest(nullptr);
    // The load stored the banner class's parameters, whose sz_array gives one size. That size, the
    // 300 by 250 medium rectangle, is now the bounds.
    EXPECT_EQ(m_loader->validAdSizes().size(), 1u);
    EXPECT_EQ(m_loader->bounds(), (platform::Rect{{0, 0}, {300, 250}}));
}

TEST(DVAAdLoaderOptionsTest, OptionsGiveTheirRequestParametersAndOnlyTheFirstOfAClassCounts)
{
    auto images = std::make_shared<DVANativeAdImageAdLoaderOptions>();
    images->preferredImageOrientation = 3;
    images->shouldRequestMultipleImages = true;
    auto manualImpressions = std::make_shared<ZARBannerViewOptions>();
    manualImpressions->enableManualImpressions = true;
    // The second multiple-ads option (5) and the null are ignored. That leaves three options, with
    // max_num_ads 2 from the first.
    DVAAdConfiguration configuration({multipleAds(2), images, multipleAds(5), manualImpressions, nullptr});
    EXPECT_EQ(configuration.requestParameters(),
              platform::Dictionary({{"max_num_ads", 2},
                                    {"native_image_orientation", "landscape"},
                                    {"multiple_images", "1"},
                                    {"d_imp_hdr", "1"}}));
    EXPECT_EQ(configuration.options()->size(), 3u);
    EXPECT_FALSE(DVAAdConfiguration({}).options()) << "no option, no map";

    // Only 1 to 3 write an orientation; 0 and 4 write none.
    const std::vector<std::pair<int64_t, std::optional<const char*>>> orientations = {
        {0, std::nullopt}, {1, "any"}, {2, "portrait"}, {3, "landscape"}, {4, std::nullopt}};
    for (const auto& [orientation, expected] : orientations) {
        DVANativeAdImageAdLoaderOptions option;
        option.preferredImageOrientation = orientation;
        auto parameters = option.requestParameters();
        // The image option returns a dictionary even when it is empty, so parameters is present
        // for every orientation.
        const platform::Value* written = parameters->get("native_image_orientation");
        EXPECT_EQ(written ? std::optional(*written->asString()) : std::nullopt,
                  expected ? std::optional<std::string>(*expected) : std::nullopt)
            << orientation;
    }
}

// The video wishes travel as texts inside one "video" entry; custom controls stay with the app.
TEST(DVAAdLoaderOptionsTest, VideoOptionsAskForMutedStartAndClickToExpandInTheRequest)
{
    auto video = [](bool startMuted, bool customControls, bool clickToExpand) {
        auto options = std::make_shared<DVAVideoOptions>();
        options->startMuted = startMuted;
        options->customControlsRequested = customControls;
        options->clickToExpandRequested = clickToExpand;
        return options;
    };
    // By default the video starts muted ("1") and does not ask for click to expand ("0").
    EXPECT_EQ(DVAAdConfiguration({std::make_shared<DVAVideoOptions>()}).requestParameters(),
              platform::Dictionary(
                  {{"video", platform::Dictionary{{"startMuted", "1"}, {"clickToExpandRequested", "0"}}}}))
        << "the defaults";
    // Asking for custom controls adds no key.
    EXPECT_EQ(video(false, true, true)->requestParameters(),
              platform::Dictionary(
                  {{"video", platform::Dictionary{{"startMuted", "0"}, {"clickToExpandRequested", "1"}}}}));
    // copy() keeps all three fields, including the one that is not sent.
    auto copy = std::dynamic_pointer_cast<DVAVideoOptions>(video(false, true, true)->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->startMuted);
    EXPECT_TRUE(copy->customControlsRequested);
    EXPECT_TRUE(copy->clickToExpandRequested);
}

// A network's ad, as the mediation library hands it over.
class TestMediatedAd final : public DVAMediatedAd {
public:
    // A null ad is used below to see the loader fail the completion.
    explicit TestMediatedAd(std::shared_ptr<DVALoadable> ad) : m_ad(std::move(ad)) {}
    std::shared_ptr<DVALoadable> loadableAdForAdLoader(DVAAdLoader&) override { return m_ad; }

private:
    std::shared_ptr<DVALoadable> m_ad;
};

// A mediation response makes the loader the ad's mediation delegate: networks that name no kind get
// native connectors, and a network's ad reaches the loader's delegate as
// the load's final result once its assets are in, after the waterfall has heard.
TEST_F(DVAAdLoaderTest, AMediatedNativeAdReachesTheDelegateThroughTheAdsMediationDelegate)
{
    makeLoader({"1"});
    auto ad = std::make_shared<DVAAd>();
    // The slot hook makes the loader the mediation delegate of the ad it is about to process.
    m_loader->slotWillProcessMediatedAdResponse(*m_loader->slot(), ad);
    DVAAdMediationDelegate* mediation = ad->mediationDelegate();
    ASSERT_EQ(mediation, static_cast<DVAAdMediationDelegate*>(m_loader.get()));

    // A network that names no kind gets a native connector. "banner" gets none, because the only
    // accepted class does not serve banners.
    EXPECT_EQ(mediation->mediationConnectorKindForNetwork(DVATestMediationNetworkConfig("")),
              DVAMediationConnectorKind::NativeAd);
    EXPECT_EQ(mediation->mediationConnectorKindForNetwork(DVATestMediationNetworkConfig("banner")),
              std::nullopt)
        << "no accepted class serves banners";
    // Every network gets the loader's own configuration.
    EXPECT_EQ(
        mediation->adLoaderConfigurationForAdNetworkConfiguration(*ad, DVATestMediationNetworkConfig("")),
        m_loader->adLoaderConfiguration());
    ASSERT_TRUE(mediation->processesMediatedAds());

    auto completion = [&](std::optional<platform::Error> error) {
        m_log.push_back(error ? "completion " + std::to_string(error->code()) : "completion");
    };
    // With no loadable ad, the completion hears kDVAErrorReceivedInvalidResponse, and nothing
    // reaches the delegate.
    mediation->adProcessMediatedAdWithCompletionHandler(ad, std::make_shared<TestMediatedAd>(nullptr),
                                                        completion);
    auto networkAd = std::make_shared<TestAd>(m_classes->classes["1"], "mediated", true, m_log);
    // A network ad gets the loader's unit and starts loading its assets.
    mediation->adProcessMediatedAdWithCompletionHandler(ad, std::make_shared<TestMediatedAd>(networkAd),
                                                        completion);
    EXPECT_EQ(networkAd->adUnitID, "/1/native");
    ASSERT_TRUE(networkAd->assetCompletion);
    // Finishing the assets and draining calls the completion first. The ad is then delivered as
    // the load's final result, and loading finishes.
    std::exchange(networkAd->assetCompletion, nullptr)(std::nullopt);
    platform::drainMainLoop();
    EXPECT_EQ(m_log, (Log{"completion " + std::to_string(kDVAErrorReceivedInvalidResponse), "completion",
                          "ad DVANativeContentAd mediated", "finished"}));
}

} // namespace
} // namespace ads
