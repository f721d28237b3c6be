#pragma once

// What the early activities need of the telemetry library's crash reporter: that it exists, so its
// handler is installed before any ad runs. The telemetry library implements it and registers it at
// start-up; with none registered, no crash is reported. Called on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVACrashReporterProvider {
public:
    virtual ~DVACrashReporterProvider() = default;
    // Makes the reporter, once; later calls do nothing.
    virtual void makeSharedInstance() = 0;
};

inline void DVARegisterCrashReporterProvider(std::shared_ptr<DVACrashReporterProvider> implementation)
{
    DVANeighbourRegistration<DVACrashReporterProvider>::set(std::move(implementation));
}

inline std::shared_ptr<DVACrashReporterProvider> DVARegisteredCrashReporterProvider()
{
    return DVANeighbourRegistration<DVACrashReporterProvider>::get();
}

} // namespace ads
