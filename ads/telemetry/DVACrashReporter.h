#pragma once

// Records a short, redacted description of an uncaught exception that the SDK caused, as a ping the
// pinger's retry store sends later (in this process or the next, since this one is ending). The
// reporter installs itself as the process's terminate handler in front of whatever handler was
// there, decides whether the exception is the SDK's (by symbol prefixes in its reason or its call
// stack), and always runs the previous handler afterwards.
//
// The report goes into the retry store through the pinger's own store lock, taken only when it is
// free: the ending thread may be the one holding it, or another thread may hold it forever. When the
// lock is taken, the report goes to a side file instead, which the next start merges into the store.
//
// sharedInstance() is made once by the SDK's early activities and never destroyed; tests make their
// own with create(). The report path runs on the thread that raised the exception; the reporting
// switch may be flipped from any thread.

#include "platform/foundation/URL.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAPinger;

// What an uncaught exception tells about itself.
struct DVAUncaughtException {
    std::optional<std::string> name;
    std::optional<std::string> reason;
    std::vector<std::uintptr_t> callStackReturnAddresses;
};

// One resolved frame of a call stack: the file name of its image ("app" for the SDK's own image)
// and its nearest symbol (empty when the image names none there).
struct DVAStackFrame {
    std::string imageName;
    std::string symbolName;
};

class DVACrashReporter {
public:
    static constexpr const char* kRetryGroupKey = "/doruva/ads/crash_reporting";
    static constexpr const char* kReportPath = "/pagead/gen_204";
    static constexpr const char* kSideFileName = "DVACrashReports.pending";
    // Whatever a side file holds beyond this is not read: it is ours, but it lies on disk.
    static constexpr std::uintmax_t kMaximumSideFileSize = 256 * 1024;

    // Made on first use: merges the side file of an earlier process, then installs the handler.
    static DVACrashReporter& sharedInstance();
    // The report endpoint (an http(s) URL whose path is kReportPath); without one nothing is recorded.
    static void setReportURL(std::optional<platform::URL>);
    static std::optional<platform::URL> reportURL();

    // A reporter that stores through the given pinger and falls back on the side file; it merges the
    // side file at once, and installs no handler.
    static std::unique_ptr<DVACrashReporter> create(std::shared_ptr<DVAPinger>,
                                                    std::filesystem::path sideFile);

    // Puts the reporter in front of the current terminate handler, which it calls afterwards.
    void installUncaughtExceptionHandler();

    // One switch for the process (on at start; the publisher may turn it off), read by ad requests
    // without making the reporter.
    static bool reportingEnabled();
    static void setReportingEnabled(bool enabled);

    // Reports the exception when reporting is on. The installed handler runs the previous handler
    // after it.
    void handleUncaughtException(const DVAUncaughtException&);
    // Decides whether the exception is the SDK's and, when it is, records its ping.
    void reportUncaughtException(const DVAUncaughtException&);

private:
    DVACrashReporter(std::shared_ptr<DVAPinger>, std::filesystem::path sideFile);
    void mergeSideFile();
    void storeReport(const std::string& urlString);

    const std::shared_ptr<DVAPinger> m_pinger;
    const std::filesystem::path m_sideFile;
};

// The current exception of a terminating thread, with the call stack from where it was thrown.
DVAUncaughtException DVAUncaughtExceptionFromCurrentException();

// The frame of a return address, or nothing when no image holds it.
std::optional<DVAStackFrame> DVAStackFrameForAddress(std::uintptr_t address);

// The report ping of an exception whose frames are resolved (nothing for a frame that could not be),
// or nothing when neither its reason nor any frame names one of the SDK's symbol prefixes.
std::optional<platform::URL> DVACrashReportURL(const platform::URL& reportURL, const DVAUncaughtException&,
                                               const std::vector<std::optional<DVAStackFrame>>& frames);

// Whether a provisioning profile's bytes allow a debugger to attach (a development build).
bool DVAProvisioningProfileAllowsDebugging(const std::vector<std::uint8_t>& profile);

} // namespace ads
