#pragma once

// The SDK's public log. Lines at or below the process-wide threshold (initially 1) are formatted on
// the calling thread and written one at a time, in call order, from the SDK's logging queue, so a
// caller never waits for the console. The SDK logs only at level 1.
//
// DVALogger is a process-wide singleton; every method may be called from any thread except
// waitForLogging() and setLineWriter(), which must not be called on the logging queue itself.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ads {

// Fills a format's "%@" markers with the arguments in order ("%%" is a literal "%"); markers
// without an argument stay empty.
std::string DVAFormat(std::string_view format, std::initializer_list<std::string_view> arguments);

// Writes DVAFormat(format, arguments) when the threshold is at least `level`; formats nothing otherwise.
void DVALogWithLevel(int64_t level, std::string_view format,
                     std::initializer_list<std::string_view> arguments = {});

class DVALogger {
public:
    // Receives each written line (without a newline) on the logging queue.
    using LineWriter = std::function<void(const std::string&)>;

    static DVALogger& sharedInstance();

    // Level 1, format "<Doruva> %@".
    void logPublicMessage(std::string_view message);
    void setLogLevelThreshold(int64_t threshold);
    int64_t logLevelThreshold() const;
    // Returns once every line queued before the call has been written.
    void waitForLogging();

    // Standard error by default; tests install a recorder. An empty writer restores the default. Lines
    // logged before the call still go to the writer before, so a recorder hears only its own lines.
    void setLineWriter(LineWriter writer);

private:
    DVALogger() = default;
};

// The shared logger's public message.
inline void DVALogPublicMessage(std::string_view message)
{
    DVALogger::sharedInstance().logPublicMessage(message);
}

} // namespace ads
