#include "ads/telemetry/DVACrashReporter.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/telemetry/DVAPinger.h"
#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Mutex.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

namespace ads {

namespace {

constexpr size_t kMaximumStackTextLength = 600;
constexpr int kMaximumCallStackDepth = 128;
constexpr std::uintmax_t kMaximumProvisioningProfileSize = 1024 * 1024;

platform::Mutex s_contextMutex;
std::optional<platform::URL> s_reportURL GUARDED_BY(s_contextMutex);
// Every context published stays alive, since the ending thread may be reading any of them without a
// lock; a new one is published only when something in it changed.
std::vector<std::unique_ptr<const DVACrashReportContext>> s_contexts GUARDED_BY(s_contextMutex);
std::atomic<const DVACrashReportContext*> s_context{nullptr};

// Set once, before the handler is installed; read by the handler on the terminating thread.
std::atomic<DVACrashReporter*> s_installedReporter{nullptr};
std::atomic<std::terminate_handler> s_previousHandler{nullptr};
std::atomic<bool> s_reportingEnabled{true};
// How many installs are still reading the report's context on a thread of their own.
std::atomic<int> s_pendingContextReads{0};
// How long an ending thread waits for such a read: the read may need a lock the ending thread holds.
constexpr auto kPendingContextWait = std::chrono::seconds(1);

std::vector<std::string> configuredSymbolPrefixes()
{
    std::vector<std::string> prefixes;
    auto setting = DVASettingsObject("crash_reporting_symbols");
    const auto* text = setting ? setting->asString() : nullptr;
    if (text) {
        std::string_view rest = *text;
        // An empty piece would match every text and make every crash the SDK's: it is skipped.
        while (!rest.empty()) {
            auto comma = rest.find(',');
            auto piece = rest.substr(0, comma);
            if (!piece.empty())
                prefixes.emplace_back(piece);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (prefixes.empty())
        prefixes = {"DVA", "ZAR"};
    return prefixes;
}

bool containsAnyPrefix(std::string_view text, const std::vector<std::string>& prefixes)
{
    return std::ranges::any_of(
        prefixes, [&](const std::string& prefix) { return text.find(prefix) != std::string_view::npos; });
}

std::optional<std::string> redactedReason(const std::string& reason)
{
    auto expression = DVARegularExpressionWithPattern("0[xX][a-fA-F0-9]+");
    if (!expression)
        return std::nullopt;
    // The pattern never matches empty text, so each step moves on.
    std::string redacted;
    size_t offset = 0;
    while (auto found = expression->firstMatch(reason, offset)) {
        auto range = found->range();
        redacted.append(reason, offset, range.location - offset);
        redacted += '#';
        offset = range.location + range.length;
    }
    redacted.append(reason, offset);
    return redacted;
}

std::string stackText(const std::vector<std::string>& frameTexts)
{
    std::string text;
    for (const auto& frame : frameTexts) {
        size_t length = text.size() + (text.empty() ? 0 : 1) + frame.size();
        if (length >= kMaximumStackTextLength)
            break;
        if (!text.empty())
            text += '\n';
        text += frame;
    }
    return text;
}

std::string valueOrError(std::string value)
{
    return value.empty() ? "error" : value;
}

bool isDevelopmentBuild()
{
    auto path = platform::Bundle::main().pathForResource("embedded", "mobileprovision");
    std::error_code error;
    if (!path || std::filesystem::file_size(*path, error) > kMaximumProvisioningProfileSize || error)
        return false;
    std::ifstream file(*path, std::ios::binary);
    std::vector<std::uint8_t> profile((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
    return DVAProvisioningProfileAllowsDebugging(profile);
}

std::string demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

std::string fileName(const char* path)
{
    return path ? std::filesystem::path(path).filename().string() : std::string();
}

// The file name of the image that holds this code; the process's name when it cannot be told.
const std::string& ownImageName()
{
    static const std::string s_name = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&ownImageName), &info) && info.dli_fname)
            return fileName(info.dli_fname);
        return std::string(program_invocation_short_name);
    }();
    return s_name;
}

bool isThrowFrame(std::uintptr_t address)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname)
        return false;
    std::string_view symbol = info.dli_sname;
    return symbol == "__cxa_throw" || symbol == "__cxa_rethrow" ||
           symbol.starts_with("_ZSt17rethrow_exception");
}

// The published context; while an install still reads the first one, waits for it (bounded), taking
// no lock.
const DVACrashReportContext* publishedContext()
{
    const auto deadline = std::chrono::steady_clock::now() + kPendingContextWait;
    const auto* context = s_context.load();
    while (!context && s_pendingContextReads.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        context = s_context.load();
    }
    return context;
}

[[noreturn]] void terminateHandler()
{
    auto* reporter = s_installedReporter.load();
    if (reporter && std::current_exception())
        reporter->handleUncaughtException(DVAUncaughtExceptionFromCurrentException());
    if (auto previous = s_previousHandler.load())
        previous();
    std::abort();
}

} // namespace

DVACrashReportContext DVACrashReportContext::read(platform::URL reportURL)
{
    auto& device = DVADevice::sharedInstance();
    auto& application = DVAApplication::sharedInstance();
    platform::Dictionary parameters{
        {"os", valueOrError(device.systemVersion())},
        {"appid", valueOrError(application.mainBundleIdentifier())},
        {"api", valueOrError(application.version())},
        {"js", kDVASDKVersion},
        {"device", valueOrError(device.deviceModel())},
        {"dev-build", isDevelopmentBuild() ? 1 : 0},
        {"id", "gmob-apps-report-exception"},
    };
    DVACrashReportContext context{
        DVAURLByAppendingQueryParameters(reportURL, parameters).value_or(reportURL)};
    auto experiments = DVASettingsObject("experiment_id_string");
    if (experiments && experiments->asString())
        context.experimentIDs = *experiments->asString();
    context.symbolPrefixes = configuredSymbolPrefixes();
    return context;
}

DVACrashReporter& DVACrashReporter::sharedInstance()
{
    static auto* s_reporter = [] {
        std::filesystem::path sideFile;
        if (auto folder = DVACacheDirectoryURL(); !folder.isError())
            sideFile = folder.value() / kSideFileName;
        auto reporter = create(DVAPinger::sharedInstance(), sideFile);
        reporter->installUncaughtExceptionHandler();
        return reporter.release();
    }();
    return *s_reporter;
}

void DVACrashReporter::setReportURL(std::optional<platform::URL> url)
{
    {
        platform::MutexLocker lock(s_contextMutex);
        s_reportURL = std::move(url);
    }
    // The SDK sets its endpoint before the app has launched; the device and the application are read
    // once the handler is installed, in the early activities after launch.
    if (s_installedReporter.load())
        refreshReportContext();
}

std::optional<platform::URL> DVACrashReporter::reportURL()
{
    platform::MutexLocker lock(s_contextMutex);
    return s_reportURL;
}

void DVACrashReporter::refreshReportContext()
{
    // Read under the lock, so two refreshes cannot publish out of order; the handler never takes it.
    platform::MutexLocker lock(s_contextMutex);
    if (!s_reportURL) {
        s_context.store(nullptr);
        return;
    }
    auto context = DVACrashReportContext::read(*s_reportURL);
    const auto* current = s_context.load();
    if (current && *current == context)
        return;
    s_contexts.push_back(std::make_unique<const DVACrashReportContext>(std::move(context)));
    s_context.store(s_contexts.back().get());
}

std::unique_ptr<DVACrashReporter> DVACrashReporter::create(std::shared_ptr<DVAPinger> pinger,
                                                           std::filesystem::path sideFile)
{
    std::unique_ptr<DVACrashReporter> reporter(new DVACrashReporter(std::move(pinger), std::move(sideFile)));
    reporter->mergeSideFile();
    return reporter;
}

DVACrashReporter::DVACrashReporter(std::shared_ptr<DVAPinger> pinger, std::filesystem::path sideFile)
    : m_pinger(std::move(pinger)), m_sideFile(std::move(sideFile))
{
}

void DVACrashReporter::installUncaughtExceptionHandler()
{
    if (!m_constantsObserver) {
        m_constantsObserver = platform::NotificationCenter::defaultCenter().addObserver(
            kDVASDKCoreDidUpdateConstantsNotification, nullptr,
            [](const platform::Notification&) { refreshReportContext(); });
    }
    auto previous = std::get_terminate();
    if (previous == &terminateHandler)
        previous = s_previousHandler.load();
    s_previousHandler.store(previous);
    s_installedReporter.store(this);
    s_pendingContextReads.fetch_add(1);
    std::set_terminate(&terminateHandler);
    // What the handler would otherwise do first on the ending thread (the unwinder's library loads on the
    // first backtrace, and the own image's name is found once), and the report's context: done off the
    // calling thread, the main thread drawing the app's first screens. The handler is in place at once;
    // one that runs before the context is read waits for it. Started once the reporter is installed, so
    // an endpoint set meanwhile is read either here or by its own refresh.
    platform::startOneOffWork([] {
        void* address = nullptr;
        ::backtrace(&address, 1);
        ownImageName();
        refreshReportContext();
        s_pendingContextReads.fetch_sub(1);
    });
}

bool DVACrashReporter::reportingEnabled()
{
    return s_reportingEnabled.load();
}

void DVACrashReporter::setReportingEnabled(bool enabled)
{
    s_reportingEnabled.store(enabled);
}

void DVACrashReporter::handleUncaughtException(const DVAUncaughtException& exception)
{
    if (reportingEnabled())
        reportUncaughtException(exception);
}

void DVACrashReporter::reportUncaughtException(const DVAUncaughtException& exception)
{
    const auto* context = publishedContext();
    if (!context)
        return;
    std::vector<std::optional<DVAStackFrame>> frames;
    frames.reserve(exception.callStackReturnAddresses.size());
    for (auto address : exception.callStackReturnAddresses)
        frames.push_back(DVAStackFrameForAddress(address));
    if (auto url = DVACrashReportURL(*context, exception, frames))
        storeReport(url->absoluteString());
}

void DVACrashReporter::storeReport(const std::string& urlString)
{
    if (m_sideFile.empty())
        return;
    // The process is ending: plain system calls, no buffering, on disk before the previous handler runs.
    int file = ::open(m_sideFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    std::string line = urlString + "\n";
    auto written = ::write(file, line.data(), line.size());
    (void)written;
    ::fsync(file);
    ::close(file);
}

void DVACrashReporter::mergeSideFile()
{
    std::error_code error;
    if (m_sideFile.empty() || !std::filesystem::exists(m_sideFile, error))
        return;
    if (std::filesystem::file_size(m_sideFile, error) > kMaximumSideFileSize || error) {
        DVALogWithLevel(1, "Dropping an oversized file of pending crash reports.");
        std::filesystem::remove(m_sideFile, error);
        return;
    }
    std::ifstream file(m_sideFile);
    std::string line;
    while (std::getline(file, line)) {
        auto url = platform::URL::parse(line);
        if (!url.isError() && DVAURLIsHTTPOrHTTPS(url.value()) && m_pinger)
            m_pinger->storeRetryURLString(line, kRetryGroupKey);
    }
    file.close();
    std::filesystem::remove(m_sideFile, error);
}

DVAUncaughtException DVAUncaughtExceptionFromCurrentException()
{
    DVAUncaughtException exception;
    if (auto* type = abi::__cxa_current_exception_type())
        exception.name = demangled(type->name());
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& thrown) {
            exception.reason = thrown.what();
        } catch (...) {
        }
    }
    void* addresses[kMaximumCallStackDepth];
    int count = ::backtrace(addresses, kMaximumCallStackDepth);
    std::vector<std::uintptr_t> stack;
    for (int index = 0; index < count; ++index)
        stack.push_back(reinterpret_cast<std::uintptr_t>(addresses[index]));
    // The frames up to the throw are this handler's and the runtime's: the stack starts where it was thrown.
    auto thrower = std::ranges::find_if(stack, isThrowFrame);
    if (thrower != stack.end())
        stack.erase(stack.begin(), thrower + 1);
    exception.callStackReturnAddresses = std::move(stack);
    return exception;
}

std::optional<DVAStackFrame> DVAStackFrameForAddress(std::uintptr_t address)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname)
        return std::nullopt;
    auto image = fileName(info.dli_fname);
    return DVAStackFrame{image == ownImageName() ? "app" : image,
                         info.dli_sname ? demangled(info.dli_sname) : std::string()};
}

std::optional<platform::URL> DVACrashReportURL(const DVACrashReportContext& context,
                                               const DVAUncaughtException& exception,
                                               const std::vector<std::optional<DVAStackFrame>>& frames)
{
    const auto& prefixes = context.symbolPrefixes;
    bool isSDKs = false;
    std::optional<std::string> reason;
    if (exception.reason && containsAnyPrefix(*exception.reason, prefixes)) {
        isSDKs = true;
        reason = redactedReason(*exception.reason);
    } else if (exception.reason) {
        reason = "redacted";
    }
    std::optional<std::string> firstSDKSymbol;
    std::vector<std::string> frameTexts;
    for (const auto& frame : frames) {
        auto text = frame ? frame->imageName + "," + frame->symbolName : std::string("missing,unavailable");
        if (!firstSDKSymbol && containsAnyPrefix(text, prefixes)) {
            isSDKs = true;
            firstSDKSymbol = frame ? frame->symbolName : std::string("unavailable");
        }
        frameTexts.push_back(std::move(text));
    }
    if (!isSDKs)
        return std::nullopt;

    // No stack, or a first frame too long to send: the source counts as missing.
    auto stack = stackText(frameTexts);
    platform::Dictionary parameters{
        {"excn", exception.name.value_or("unknown")},
        {"excr", reason.value_or("unknown")},
        {"exclc", firstSDKSymbol && !firstSDKSymbol->empty() ? *firstSDKSymbol : "."},
        {"excst", stack.empty() ? "error" : stack},
    };
    auto url = DVAURLByAppendingQueryParameters(context.reportURL, parameters);
    if (!url)
        return std::nullopt;
    if (context.experimentIDs)
        return DVAURLByAppendingQueryParameters(*url, {{"eids", *context.experimentIDs}}).value_or(*url);
    return url;
}

bool DVAProvisioningProfileAllowsDebugging(const std::vector<std::uint8_t>& profile)
{
    std::string_view bytes(reinterpret_cast<const char*>(profile.data()), profile.size());
    auto at = bytes.find("get-task-allow");
    if (at == std::string_view::npos)
        return false;
    at += std::string_view("get-task-allow").size();
    size_t marks[3];
    for (auto& mark : marks) {
        at = bytes.find('<', at);
        if (at == std::string_view::npos)
            return false;
        mark = at++;
    }
    return bytes.substr(marks[1], marks[2] - marks[1]).find("true") != std::string_view::npos;
}

} // namespace ads
