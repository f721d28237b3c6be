#pragma once

// What the SDK calls of the optional measurement library that verifies viewability for outside
// vendors. The library is not part of the SDK: a host that carries it registers its six classes in the
// process's class registry under the names below, each as a class object that makes the library's
// objects. A class that is missing, or registered under another interface, counts as absent, and ads
// then run without measurement.
//
// The objects are the library's own; the SDK only hands them from one call to the next, so they are
// opaque here. Its calls run on the thread the SDK calls from (the main thread for sessions).

#include "platform/foundation/Error.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class WebView;
}

namespace ads {

inline constexpr const char* kOMIDSDKClassName = "OMIDSDK";
inline constexpr const char* kOMIDPartnerClassName = "OMIDPartner";
inline constexpr const char* kOMIDAdSessionContextClassName = "OMIDAdSessionContext";
inline constexpr const char* kOMIDAdSessionConfigurationClassName = "OMIDAdSessionConfiguration";
inline constexpr const char* kOMIDAdSessionClassName = "OMIDAdSession";
inline constexpr const char* kOMIDAdEventsClassName = "OMIDAdEvents";

class DVAStubsForOMIDObject {
public:
    virtual ~DVAStubsForOMIDObject() = default;
};
using DVAOMIDObject = std::shared_ptr<DVAStubsForOMIDObject>;

class DVAStubsForOMIDSDK {
public:
    virtual ~DVAStubsForOMIDSDK() = default;
    virtual bool isCompatibleWithOMIDAPIVersion(const std::string& version) = 0;
    virtual std::optional<std::string> versionString() = 0;
    // Activates the library's shared instance; the error when it refuses.
    virtual std::optional<platform::Error> activateWithOMIDAPIVersion(const std::string& version) = 0;
};

// Each maker gives null when the library refuses (its error is not read) or is given null.
class DVAStubsForOMIDPartner {
public:
    virtual ~DVAStubsForOMIDPartner() = default;
    virtual DVAOMIDObject initWithNameVersionString(const std::string& name,
                                                    const std::string& versionString) = 0;
};

class DVAStubsForOMIDAdSessionContext {
public:
    virtual ~DVAStubsForOMIDAdSessionContext() = default;
    virtual DVAOMIDObject initWithPartnerWebViewCustomReferenceIdentifier(
        const DVAOMIDObject& partner, platform::WebView& webView,
        const std::optional<std::string>& customReferenceIdentifier) = 0;
};

class DVAStubsForOMIDAdSessionConfiguration {
public:
    virtual ~DVAStubsForOMIDAdSessionConfiguration() = default;
    virtual DVAOMIDObject initWithImpressionOwnerVideoEventsOwnerIsolateVerificationScripts(
        int impressionOwner, int videoEventsOwner, bool isolateVerificationScripts) = 0;
};

class DVAStubsForOMIDAdSession {
public:
    virtual ~DVAStubsForOMIDAdSession() = default;
    virtual DVAOMIDObject initWithConfigurationAdSessionContext(const DVAOMIDObject& configuration,
                                                                const DVAOMIDObject& context) = 0;
};

class DVAStubsForOMIDAdEvents {
public:
    virtual ~DVAStubsForOMIDAdEvents() = default;
    virtual DVAOMIDObject initWithAdSession(const DVAOMIDObject& session) = 0;
};

} // namespace ads
