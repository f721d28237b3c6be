#pragma once

// What the SDK calls of the optional app-analytics library. The library is not part of the SDK: a host
// that carries it registers its classes in the process's class registry under the names below, each
// under the interface the SDK speaks to it through. A class that is missing, or registered under
// another interface, counts as absent, and the analytics bridge then does without it.
//
// The library's objects are its own concern: the bridge calls them on whatever thread it is called on.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace ads {

inline constexpr const char* kAPAIdentifiersClassName = "APAIdentifiers";
inline constexpr const char* kAPAnalyticsClassName = "APAnalytics";
inline constexpr const char* kAPAAdExposureReporterClassName = "APAAdExposureReporter";
inline constexpr const char* kAPAScreenViewReporterClassName = "APAScreenViewReporter";

class DVAStubsForAPAIdentifiers {
public:
    virtual ~DVAStubsForAPAIdentifiers() = default;
    virtual std::optional<std::string> doruvaAppID() const = 0;
    virtual std::optional<std::string> appInstanceID() const = 0;
    virtual std::optional<std::string> adEventID() const = 0;
};

class DVAStubsForAPAnalytics {
public:
    virtual ~DVAStubsForAPAnalytics() = default;
    virtual void logInternalEventWithOriginNameParameters(const std::string& origin, const std::string& name,
                                                          const platform::Dictionary& parameters) = 0;
};

class DVAStubsForAPAAdExposureReporter {
public:
    virtual ~DVAStubsForAPAAdExposureReporter() = default;
    virtual void beginAdUnitExposure(const std::string& adUnitID) = 0;
    virtual void endAdUnitExposure(const std::string& adUnitID) = 0;
};

struct DVAScreenNameAndClass {
    std::optional<std::string> screenName;
    std::optional<std::string> screenClass;
};

class DVAStubsForAPAScreenViewReporter {
public:
    virtual ~DVAStubsForAPAScreenViewReporter() = default;
    virtual void setScreenNameScreenClass(const std::optional<std::string>& screenName,
                                          const std::optional<std::string>& screenClass) = 0;
    // A reporter that cannot tell the current screen leaves both empty.
    virtual DVAScreenNameAndClass getScreenNameScreenClass() const { return {}; }
};

} // namespace ads
