/*
 * Tests the threshold, per-thread ordering and DVAFormat's markers by installing a recording
 * writer on the shared logger. lines() waits for the logging queue before copying, so every line
 * logged earlier has been recorded. TearDown restores the default writer and threshold 1.
 */
#include "ads/foundation/DVALogger.h"

#include "platform/foundation/Mutex.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace ads {
namespace {

class DVALoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The recorder locks because it runs on the logging queue while the test thread reads the
        // lines.
        DVALogger::sharedInstance().setLineWriter([this](const std::string& line) {
            platform::MutexLocker lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    void TearDown() override
    {
        DVALogger::sharedInstance().waitForLogging();
        DVALogger::sharedInstance().setLineWriter({});
        DVALogger::sharedInstance().setLogLevelThreshold(1);
    }

    std::vector<std::string> lines()
    {
        DVALogger::sharedInstance().waitForLogging();
        platform::MutexLocker lock(m_mutex);
        return m_lines;
    }

    platform::Mutex m_mutex;
    std::vector<std::string> m_lines GUARDED_BY(m_mutex);
};

TEST_F(DVALoggerTest, PublicMessagesFollowTheThreshold)
{
    auto& logger = DVALogger::sharedInstance();
    logger.logPublicMessage("first");
    // Level 2 is dropped under threshold 1. Threshold 0 drops even level 1, and raising it to 2
    // lets level 2 through.
    DVALogWithLevel(2, "too detailed %@", {"x"});
    logger.setLogLevelThreshold(0);
    logger.logPublicMessage("silenced");
    logger.setLogLevelThreshold(2);
    DVALogWithLevel(2, "%@ of %@", {"one", "two"});
    EXPECT_EQ(lines(), (std::vector<std::string>{"<Doruva> first", "one of two"}));
}

TEST_F(DVALoggerTest, LinesFromSeveralThreadsAreWrittenWholeAndInOrderPerThread)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([thread] {
            for (int index = 0; index < 50; ++index)
                DVALogWithLevel(1, "%@-%@", {std::to_string(thread), std::to_string(index)});
        });
    }
    for (auto& thread : threads)
        thread.join();
    auto written = lines();
    ASSERT_EQ(written.size(), 200u);
    // next holds, per thread, the index its next line must show, so any reordering within one
    // thread fails. The thread number is line[0], since threads are 0 to 3.
    std::vector<int> next(4, 0);
    for (const auto& line : written) {
        int thread = line[0] - '0';
        EXPECT_EQ(line, std::to_string(thread) + "-" + std::to_string(next[thread]++));
    }
}

TEST(DVAFormatTest, FillsMarkersInOrder)
{
    EXPECT_EQ(DVAFormat("<Doruva> %@", {"hi"}), "<Doruva> hi");
    // Three markers with two arguments leave the last one empty.
    EXPECT_EQ(DVAFormat("%@%% and %@ and %@", {"100", "b"}), "100% and b and ");
    EXPECT_EQ(DVAFormat("trailing %", {}), "trailing %");
    EXPECT_EQ(DVAFormat("%d stays", {"x"}), "%d stays");
}

} // namespace
} // namespace ads
