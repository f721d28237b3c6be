#pragma once

// Records a short, redacted description of an uncaught exception that the SDK caused, as a ping the
// pinger's retry store sends in the next process (this one is ending). The reporter installs itself
// as the process's terminate handler in front of whatever handler was there, decides whether the
// exception is the SDK's (by symbol prefixes in its reason or its call stack), and always runs the
// previous handler afterwards.
//
// The ending thread may hold any lock of the SDK's (the settings', the retry store's, a queue's), so
// the handler takes none: what a report needs beside the exception (the device's and the app's facts,
// the symbol prefixes, the experiment IDs) is read before any crash, when the handler is installed, when
// the endpoint is set and whenever the SDK-core constants change the settings. The handler builds the
// report from that and writes it to a side file with plain system calls; the next start merges the
// side file into the retry store.
//
// sharedInstance() is made once by the SDK's early activities and never destroyed; tests make their
// own with create(). The report path runs on the thread that raised the exception; the reporting
// switch may be flipped, and the endpoint set, from any thread.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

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

// What a report needs beside the exception, read before any crash.
struct DVACrashReportContext {
    // The endpoint with the parameters that do not depend on the exception: "os", "appid", "api", "js",
    // "device", "dev-build" and "id".
    platform::URL reportURL;
    // "eids", when the settings hold a string.
    std::optional<std::string> experimentIDs;
    // The settings' "crash_reporting_symbols", or "DVA" and "ZAR".
    std::vector<std::string> symbolPrefixes;

    // Reads the device, the application and the settings now: never on the ending thread.
    static DVACrashReportContext read(platform::URL reportURL);
    bool operator==(const DVACrashReportContext&) const = default;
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
    // Once the handler is installed, setting it reads the report's context anew.
    static void setReportURL(std::optional<platform::URL>);
    static std::optional<platform::URL> reportURL();
    // Reads the report's context anew from the device, the application and the settings.
    static void refreshReportContext();

    // A reporter that writes its reports to the side file and merges the side file of an earlier
    // process into the pinger's retry store at once; it installs no handler.
    static std::unique_ptr<DVACrashReporter> create(std::shared_ptr<DVAPinger>,
                                                    std::filesystem::path sideFile);

    // Puts the reporter in front of the current terminate handler, which it calls afterwards, and
    // reads the report's context on a thread of its own now (a crash meanwhile waits for it), and
    // whenever the SDK-core constants change.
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
    std::unique_ptr<platform::ObserverToken> m_constantsObserver;
};

// The current exception of a terminating thread, with the call stack from where it was thrown.
DVAUncaughtException DVAUncaughtExceptionFromCurrentException();

// The frame of a return address, or nothing when no image holds it.
std::optional<DVAStackFrame> DVAStackFrameForAddress(std::uintptr_t address);

// The report ping of an exception whose frames are resolved (nothing for a frame that could not be),
// or nothing when neither its reason nor any frame names one of the context's symbol prefixes. Reads
// nothing beside its arguments.
std::optional<platform::URL> DVACrashReportURL(const DVACrashReportContext&, const DVAUncaughtException&,
                                               const std::vector<std::optional<DVAStackFrame>>& frames);

// Whether a provisioning profile's bytes allow a debugger to attach (a development build).
bool DVAProvisioningProfileAllowsDebugging(const std::vector<std::uint8_t>& profile);

} // namespace ads
