#pragma once

// Keeps the SDK's public log lines for a test, in place of the console, while it lives. Test support
// (ads_core_testsupport); made on the main thread, the lines come from the logging queue.

#include "ads/foundation/DVALogger.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ads {

class DVARecordedLog {
public:
    DVARecordedLog()
    {
        DVALogger::sharedInstance().setLineWriter([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~DVARecordedLog() { DVALogger::sharedInstance().setLineWriter({}); }
    DVARecordedLog(const DVARecordedLog&) = delete;
    DVARecordedLog& operator=(const DVARecordedLog&) = delete;

    // Everything written so far, one line after another.
    std::string text()
    {
        std::string joined;
        for (const auto& line : lines())
            joined += line + "\n";
        return joined;
    }
    // The lines written since the last take.
    std::vector<std::string> take()
    {
        DVALogger::sharedInstance().waitForLogging();
        std::lock_guard lock(m_mutex);
        auto taken =
            std::vector<std::string>(m_lines.begin() + static_cast<std::ptrdiff_t>(m_taken), m_lines.end());
        m_taken = m_lines.size();
        return taken;
    }

private:
    std::vector<std::string> lines()
    {
        DVALogger::sharedInstance().waitForLogging();
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::size_t m_taken{0};
};

} // namespace ads
