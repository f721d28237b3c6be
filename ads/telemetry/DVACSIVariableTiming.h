#pragma once

// One timing variable of a CSI report: a name, a start and a length, both in seconds. Running while
// its length is negative; valid (reportable) only with a positive start and a positive length. A
// variable still running when the application is about to resign active is spoiled for good: the
// measurement would include time the application was not working.
//
// Shared by its recorder's maps and whoever made it; start and length may be read and written from
// any thread.

#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <memory>
#include <string>

namespace ads {

class DVACSIVariableTiming {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVACSIVariableTiming> initWithNameStartTime(std::string name, double start);

    DVACSIVariableTiming(PrivateTag, std::string name, double start);

    const std::string& name() const { return m_name; }
    double start() const { return m_start.load(); }
    void setStart(double start) { m_start.store(start); }
    double length() const { return m_length.load(); }
    void setLength(double length) { m_length.store(length); }
    bool isValid() const { return start() > 0.0 && length() > 0.0; }

private:
    void resigningActive();

    const std::string m_name;
    std::atomic<double> m_start;
    std::atomic<double> m_length{-1.0};
    // Last: removed before anything it could call back into.
    std::unique_ptr<platform::ObserverToken> m_resignActiveObserver;
};

} // namespace ads
