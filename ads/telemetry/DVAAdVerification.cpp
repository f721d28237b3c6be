/*
 * Builds the measurement bridge from classes that it looks up by name in the class registry. It
 * checks and activates the library before it looks up the session classes. A web view is turned
 * into a session by chaining the context, configuration and session factories, and event handles
 * are then made from a session. The shared instance and its reset go through
 * DVAOptionalLibraryBridge under the "omid_enabled" switch.
 */
#include "ads/telemetry/DVAAdVerification.h"

#include "ads/foundation/DVASDKVersion.h"
#include "ads/telemetry/DVAOptionalLibraryBridge.h"
#include "platform/foundation/ClassRegistry.h"

namespace ads {

namespace {

// The library's view of who owns the impression and video events: the ad's own script.
constexpr int kOwnerJavaScript = 1;

} // namespace

DVAAdVerification* DVAAdVerification::sharedInstance()
{
    return DVAOptionalLibraryBridge<DVAAdVerification>::sharedInstance("omid_enabled");
}

void DVAAdVerification::resetForTesting()
{
    DVAOptionalLibraryBridge<DVAAdVerification>::resetForTesting();
}

std::unique_ptr<DVAAdVerification> DVAAdVerification::create(const platform::ClassRegistry& registry)
{
    auto library = registry.create<DVAStubsForOMIDSDK>(kOMIDSDKClassName);
    // Compatibility is asked before activation, and a missing version string stops the build
    // before activation is tried; the test expects exactly one compatibility call and then one
    // activation call.
    if (!library || !library->isCompatibleWithOMIDAPIVersion(kOMIDAPIVersion))
        return nullptr;
    auto versionString = library->versionString();
    // Activation answers with an error when it refuses, so any non-empty result means no bridge.
    if (!versionString || library->activateWithOMIDAPIVersion(kOMIDAPIVersion))
        return nullptr;
    auto partnerClass = registry.create<DVAStubsForOMIDPartner>(kOMIDPartnerClassName);
    std::unique_ptr<DVAAdVerification> bridge(new DVAAdVerification);
    bridge->m_versionString = *versionString;
    bridge->m_configurationClass =
        registry.create<DVAStubsForOMIDAdSessionConfiguration>(kOMIDAdSessionConfigurationClassName);
    bridge->m_contextClass = registry.create<DVAStubsForOMIDAdSessionContext>(kOMIDAdSessionContextClassName);
    bridge->m_sessionClass = registry.create<DVAStubsForOMIDAdSession>(kOMIDAdSessionClassName);
    bridge->m_adEventsClass = registry.create<DVAStubsForOMIDAdEvents>(kOMIDAdEventsClassName);
    // These classes are checked only after activation, so a host that lacks one of them has an
    // activated library and still gets no bridge.
    if (!partnerClass || !bridge->m_configurationClass || !bridge->m_contextClass ||
        !bridge->m_sessionClass || !bridge->m_adEventsClass)
        return nullptr;
    // The partner is named with the SDK's own version, which the test sees inside the session
    // description.
    bridge->m_partner = partnerClass->initWithNameVersionString(kPartnerName, kDVASDKVersion);
    if (!bridge->m_partner)
        return nullptr;
    return bridge;
}

DVAOMIDObject DVAAdVerification::adSessionForWebView(platform::WebView& webView) const
{
    // No custom reference identifier is passed. Both event owners are the ad's script and
    // verification scripts are isolated, which the test sees as "configuration(1, 1, isolated)".
    auto context =
        m_contextClass->initWithPartnerWebViewCustomReferenceIdentifier(m_partner, webView, std::nullopt);
    auto configuration =
        m_configurationClass->initWithImpressionOwnerVideoEventsOwnerIsolateVerificationScripts(
            kOwnerJavaScript, kOwnerJavaScript, true);
    return m_sessionClass->initWithConfigurationAdSessionContext(configuration, context);
}

DVAOMIDObject DVAAdVerification::adEventsForSession(const DVAOMIDObject& session) const
{
    return m_adEventsClass->initWithAdSession(session);
}

} // namespace ads
