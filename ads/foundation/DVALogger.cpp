/*
 * Formats each log line on the caller's thread and hands it to a serial logging queue, which
 * writes it under a mutex to the installed writer or to standard error. The threshold is a relaxed
 * atomic checked before any formatting. The output, queue and logger are never destroyed.
 * setLineWriter and waitForLogging run synchronously on the queue, so each takes effect after
 * every line queued before it.
 */
#include "ads/foundation/DVALogger.h"

#include "ads/foundation/DVAThreading.h"
#include "platform/foundation/Mutex.h"

#include <atomic>
#include <cstdio>

namespace ads {

namespace {

// The threshold is read on every log call from any thread; an atomic keeps that race benign.
std::atomic<int64_t> s_threshold{1};

struct LogOutput {
    platform::Mutex mutex;
    DVALogger::LineWriter writer GUARDED_BY(mutex);
};

LogOutput& logOutput()
{
    static auto* s_output = new LogOutput;
    return *s_output;
}

platform::DispatchQueue& loggingQueue()
{
    // The queue is kept through a heap-allocated shared_ptr that is never freed.
    static auto* s_queue =
        new std::shared_ptr<platform::DispatchQueue>(DVACreateDispatchQueueWithQoS(DVAQueueLabel("logging")));
    return **s_queue;
}

void writeLine(const std::string& line)
{
    auto& output = logOutput();
    platform::MutexLocker lock(output.mutex);
    // An empty writer falls through to standard error.
    if (output.writer) {
        output.writer(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

// For example, "%@%% and %@" with {"100"} gives "100% and ". A lone trailing '%' and pairs such as
// "%d" are copied as they are, and extra arguments are ignored.
std::string DVAFormat(std::string_view format, std::initializer_list<std::string_view> arguments)
{
    std::string text;
    text.reserve(format.size());
    auto argument = arguments.begin();
    for (std::size_t index = 0; index < format.size(); ++index) {
        char character = format[index];
        if (character != '%' || index + 1 == format.size()) {
            text.push_back(character);
            continue;
        }
        char next = format[index + 1];
        if (next == '%') {
            text.push_back('%');
            ++index;
        } else if (next == '@') {
            if (argument != arguments.end())
                text.append(*argument++);
            ++index;
        } else {
            text.push_back(character);
        }
    }
    return text;
}

void DVALogWithLevel(int64_t level, std::string_view format,
                     std::initializer_list<std::string_view> arguments)
{
    // Checked before formatting, so a filtered line costs nothing more.
    if (s_threshold.load(std::memory_order_relaxed) < level)
        return;
    // The line is formatted now and moved into the task, so the argument views need not outlive
    // this call.
    loggingQueue().async([line = DVAFormat(format, arguments)] { writeLine(line); });
}

DVALogger& DVALogger::sharedInstance()
{
    static auto* s_logger = new DVALogger;
    return *s_logger;
}

void DVALogger::logPublicMessage(std::string_view message)
{
    DVALogWithLevel(1, "<Doruva> %@", {message});
}

void DVALogger::setLogLevelThreshold(int64_t threshold)
{
    s_threshold.store(threshold, std::memory_order_relaxed);
}

int64_t DVALogger::logLevelThreshold() const
{
    return s_threshold.load(std::memory_order_relaxed);
}

void DVALogger::waitForLogging()
{
    // The serial queue runs this empty task only after every earlier one.
    loggingQueue().sync([] {});
}

void DVALogger::setLineWriter(LineWriter writer)
{
    // Taken in turn with the lines queued before it.
    loggingQueue().sync([&] {
        auto& output = logOutput();
        platform::MutexLocker lock(output.mutex);
        output.writer = std::move(writer);
    });
}

} // namespace ads
