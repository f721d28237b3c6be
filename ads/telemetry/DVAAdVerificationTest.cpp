/*
 * Drives the measurement bridge against fake library classes that are registered in the shared
 * class registry. Each fake builds an Object whose description names its inputs, so one string
 * shows the whole chain a session was built from. The SDK fake logs its calls into a shared
 * Library, which the fixture can also change between calls. The fixture turns the switch on and
 * resets the shared bridge before each test. At teardown it clears every registration and resets
 * again, so no fake and no cached result reaches the next test.
 */
#include "ads/telemetry/DVAAdVerification.h"

#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ads {
namespace {

// What the measurement library was asked, and how it answers.
struct Library {
    bool compatible{true};
    // When set, activation returns this error, which the bridge takes as a refusal.
    std::optional<platform::Error> activationError;
    // Each question asked, prefixed "compatible " or "activate " and followed by the version, in
    // the order asked.
    std::vector<std::string> calls;
};

struct Object final : DVAStubsForOMIDObject {
    explicit Object(std::string description) : description(std::move(description)) {}
    std::string description;
};

std::string describe(const DVAOMIDObject& object)
{
    // Null handles and objects not made by these fakes both read as "null", so a step that gave
    // nothing still shows in a description.
    auto* described = dynamic_cast<Object*>(object.get());
    return described ? described->description : "null";
}

DVAOMIDObject make(std::string description)
{
    return std::make_shared<Object>(std::move(description));
}

struct SDK final : DVAStubsForOMIDSDK {
    explicit SDK(std::shared_ptr<Library> library) : library(std::move(library)) {}
    bool isCompatibleWithOMIDAPIVersion(const std::string& version) override
    {
        library->calls.push_back("compatible " + version);
        return library->compatible;
    }
    // Fixed so the test can expect "1.3.7" as the bridge's OMIDVersion.
    std::optional<std::string> versionString() override { return "1.3.7"; }
    std::optional<platform::Error> activateWithOMIDAPIVersion(const std::string& version) override
    {
        library->calls.push_back("activate " + version);
        return library->activationError;
    }
    std::shared_ptr<Library> library;
};

struct Partner final : DVAStubsForOMIDPartner {
    DVAOMIDObject initWithNameVersionString(const std::string& name, const std::string& version) override
    {
        return make("partner " + name + " " + version);
    }
};

struct Context final : DVAStubsForOMIDAdSessionContext {
    explicit Context(const platform::WebView* expected) : expected(expected) {}
    DVAOMIDObject
    initWithPartnerWebViewCustomReferenceIdentifier(const DVAOMIDObject& partner, platform::WebView& webView,
                                                    const std::optional<std::string>& reference) override
    {
        // The web view is compared by address with the fixture's, and a reference identifier
        // appears only when one is given; the bridge passes none, so none shows.
        return make("context(" + describe(partner) +
                    (&webView == expected ? ", the web view" : ", another view") +
                    (reference ? ", " + *reference : "") + ")");
    }
    const platform::WebView* expected;
};

struct Configuration final : DVAStubsForOMIDAdSessionConfiguration {
    DVAOMIDObject initWithImpressionOwnerVideoEventsOwnerIsolateVerificationScripts(int impression, int video,
                                                                                    bool isolate) override
    {
        return make("configuration(" + std::to_string(impression) + ", " + std::to_string(video) + ", " +
                    (isolate ? "isolated" : "shared") + ")");
    }
};

struct Session final : DVAStubsForOMIDAdSession {
    DVAOMIDObject initWithConfigurationAdSessionContext(const DVAOMIDObject& configuration,
                                                        const DVAOMIDObject& context) override
    {
        return make("session(" + describe(configuration) + ", " + describe(context) + ")");
    }
};

struct AdEvents final : DVAStubsForOMIDAdEvents {
    DVAOMIDObject initWithAdSession(const DVAOMIDObject& session) override
    {
        // A null session gives null events, so the test can check that adEventsForSession passes a
        // null session on to the library.
        return session ? make("events of " + describe(session)) : nullptr;
    }
};

class DVAAdVerificationTest : public testing::Test {
protected:
    DVAAdVerificationTest()
    {
        DVASetSettingsObject("omid_enabled", true);
        DVAAdVerification::resetForTesting();
    }
    // Registering null factories removes the fakes. Otherwise the shared registry would keep
    // factories that capture this fixture's m_library and the address of its m_webView after the
    // fixture is gone.
    ~DVAAdVerificationTest() override
    {
        auto& registry = platform::ClassRegistry::shared();
        registry.registerClass<DVAStubsForOMIDSDK>(kOMIDSDKClassName, nullptr);
        registry.registerClass<DVAStubsForOMIDPartner>(kOMIDPartnerClassName, nullptr);
        registry.registerClass<DVAStubsForOMIDAdSessionContext>(kOMIDAdSessionContextClassName, nullptr);
        registry.registerClass<DVAStubsForOMIDAdSessionConfiguration>(kOMIDAdSessionConfigurationClassName,
                                                                      nullptr);
        registry.registerClass<DVAStubsForOMIDAdSession>(kOMIDAdSessionClassName, nullptr);
        registry.registerClass<DVAStubsForOMIDAdEvents>(kOMIDAdEventsClassName, nullptr);
        DVAAdVerification::resetForTesting();
    }

    enum class AdEventsClass { Present, Missing };

    // Installs all six fake classes; Missing leaves the ad-events factory empty, which stands for
    // a host that lacks that class.
    void registerLibrary(AdEventsClass adEvents = AdEventsClass::Present)
    {
        auto& registry = platform::ClassRegistry::shared();
        registry.registerClass<DVAStubsForOMIDSDK>(
            kOMIDSDKClassName, [library = m_library] { return std::make_unique<SDK>(library); });
        registry.registerClass<DVAStubsForOMIDPartner>(kOMIDPartnerClassName,
                                                       [] { return std::make_unique<Partner>(); });
        registry.registerClass<DVAStubsForOMIDAdSessionContext>(
            kOMIDAdSessionContextClassName, [view = &m_webView] { return std::make_unique<Context>(view); });
        registry.registerClass<DVAStubsForOMIDAdSessionConfiguration>(
            kOMIDAdSessionConfigurationClassName, [] { return std::make_unique<Configuration>(); });
        registry.registerClass<DVAStubsForOMIDAdSession>(kOMIDAdSessionClassName,
                                                         [] { return std::make_unique<Session>(); });
        // Default-constructed, the factory stays empty unless the Present case fills it.
        platform::ClassRegistry::Factory<DVAStubsForOMIDAdEvents> adEventsFactory;
        if (adEvents == AdEventsClass::Present)
            adEventsFactory = [] { return std::make_unique<AdEvents>(); };
        registry.registerClass<DVAStubsForOMIDAdEvents>(kOMIDAdEventsClassName, adEventsFactory);
    }

    DVAScopedSettings m_settings;
    std::shared_ptr<Library> m_library = std::make_shared<Library>();
    platform::RecordingWebView m_webView;
};

// The second sharedInstance call must return the same pointer, and calls must hold a single
// compatibility check and a single activation, so the bridge is built once.
TEST_F(DVAAdVerificationTest, ACompatibleLibraryIsActivatedOnceAndMeasuresEachWebView)
{
    registerLibrary();
    auto* bridge = DVAAdVerification::sharedInstance();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(DVAAdVerification::sharedInstance(), bridge);

    std::string version = "{\"v\":\"1.1.2\",\"a\":\"1\"}";
    EXPECT_EQ(m_library->calls, (std::vector<std::string>{"compatible " + version, "activate " + version}));
    EXPECT_EQ(bridge->OMIDVersion(), "1.3.7");
    auto session = bridge->adSessionForWebView(m_webView);
    // Expected nesting: the configuration comes first, with both owners 1 and isolated scripts.
    // Then comes the context, built from the partner "Doruva" with the SDK version and this
    // fixture's web view.
    EXPECT_EQ(describe(session), "session(configuration(1, 1, isolated), context(partner Doruva " +
                                     std::string(kDVASDKVersion) + ", the web view))");
    EXPECT_EQ(describe(bridge->adEventsForSession(session)), "events of " + describe(session));
    // The bridge adds no null check of its own; the fake's answer for a null session comes back
    // unchanged.
    EXPECT_EQ(bridge->adEventsForSession(nullptr), nullptr);
}

TEST_F(DVAAdVerificationTest, ThereIsNoBridgeWithoutTheSwitchOrWhenTheLibraryFailsAStep)
{
    struct Case {
        const char* name;
        bool switchOn;
        bool compatible;
        bool activationFails;
        AdEventsClass adEvents;
    };
    // "a class missing" keeps the library compatible and activated, so only the absent ad-events
    // class stops the build.
    const Case cases[] = {
        {"switch off", false, true, false, AdEventsClass::Present},
        {"incompatible", true, false, false, AdEventsClass::Present},
        {"activation error", true, true, true, AdEventsClass::Present},
        {"a class missing", true, true, false, AdEventsClass::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets first; a failure is kept for the process and would otherwise make every
        // later case give null for the wrong reason.
        DVAAdVerification::resetForTesting();
        DVASetSettingsObject("omid_enabled", c.switchOn);
        m_library->compatible = c.compatible;
        if (c.activationFails)
            m_library->activationError = platform::Error("OMIDErrorDomain", 1, "refused");
        else
            m_library->activationError.reset();
        registerLibrary(c.adEvents);
        EXPECT_EQ(DVAAdVerification::sharedInstance(), nullptr);
    }
    // Once failed, the bridge stays away for the process even when the library is fixed.
    m_library->activationError.reset();
    // The last case failed with no reset after it, so even a complete, working library registered
    // again must still give no bridge.
    registerLibrary();
    EXPECT_EQ(DVAAdVerification::sharedInstance(), nullptr);
}

} // namespace
} // namespace ads
