/*
 * Tests that a burst of changes queued while the statistics queue is busy costs the delegate one
 * extra call rather than one per change, and that changes after didFinishModifying are dropped. It
 * also covers the rules for counters, capped arrays, removal and description. RecordingDelegate
 * stalls the statistics queue inside notificationQueue() until the test releases it, and records
 * the count that each delegate call reads.
 */
#include "ads/foundation/DVAStatisticDictionary.h"

#include "platform/foundation/Mutex.h"
#include "platform/runloop/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

namespace ads {
namespace {

// Tells on its own serial queue; can hold the statistics queue inside notificationQueue() so a
// test can queue a burst of changes behind it.
class RecordingDelegate : public DVAStatisticDictionaryDelegate {
public:
    std::shared_ptr<platform::DispatchQueue> notificationQueue() override
    {
        platform::MutexLocker lock(m_mutex);
        // Consumes the one-shot request, so only the next call stalls. notifyAll wakes
        // waitUntilHolding, and the loop below waits until release() clears the flag.
        m_isHolding = m_holdNext;
        m_holdNext = false;
        m_changed.notifyAll();
        while (m_isHolding)
            m_changed.wait(m_mutex);
        return m_queue;
    }

    void didUpdateStatisticDictionary(DVAStatisticDictionary& dictionary) override
    {
        // Reads the count before taking m_mutex, so the mutex is not held while the read waits for
        // changes queued on the statistics queue.
        int64_t count =
            dictionary.objectForKeyedSubscript("count").value_or(platform::Value()).integerValue();
        platform::MutexLocker lock(m_mutex);
        m_seenCounts.push_back(count);
    }

    void holdNextNotification()
    {
        platform::MutexLocker lock(m_mutex);
        m_holdNext = true;
    }
    void waitUntilHolding()
    {
        platform::MutexLocker lock(m_mutex);
        while (!m_isHolding)
            m_changed.wait(m_mutex);
    }
    void release()
    {
        platform::MutexLocker lock(m_mutex);
        m_isHolding = false;
        m_changed.notifyAll();
    }
    std::vector<int64_t> seenCounts()
    {
        platform::MutexLocker lock(m_mutex);
        return m_seenCounts;
    }

    // A serial queue, so delegate calls arrive one at a time and in order.
    std::shared_ptr<platform::DispatchQueue> m_queue =
        platform::DispatchQueue::createSerial("test.notifications");

private:
    platform::Mutex m_mutex;
    platform::ConditionVariable m_changed;
    bool m_holdNext GUARDED_BY(m_mutex){false};
    bool m_isHolding GUARDED_BY(m_mutex){false};
    std::vector<int64_t> m_seenCounts GUARDED_BY(m_mutex);
};

TEST(DVAStatisticDictionaryTest, ABurstOfChangesCostsOneDelegateCallAfterAllOfThem)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto statistics = DVAStatisticDictionary::initWithDelegate(delegate);
    delegate->holdNextNotification();
    // This first change makes the statistics queue ask for the notification queue, where it
    // stalls; the ten increments below queue up behind it.
    statistics->incrementNumberForKeyShouldNotifyDelegate("count", true);
    delegate->waitUntilHolding();
    for (int index = 0; index < 10; ++index)
        statistics->incrementNumberForKeyShouldNotifyDelegate("count", true);
    delegate->release();
    statistics->didFinishModifying();
    // Two calls, not eleven: one for the first increment and one for the burst of ten. Both read
    // 11, because each read waits for the increments queued before it. didFinishModifying has
    // waited for the pending delivery before seenCounts is read.
    EXPECT_EQ(delegate->seenCounts(), (std::vector<int64_t>{11, 11}));
    statistics->incrementNumberForKeyShouldNotifyDelegate("count", true);
    // The increment made after didFinishModifying is dropped, so the count stays 11.
    EXPECT_EQ(statistics->objectForKeyedSubscript("count"), platform::Value(11));
}

TEST(DVAStatisticDictionaryTest, CountersAndCappedArrays)
{
    auto statistics = DVAStatisticDictionary::create();
    statistics->decrementNumberForKeyShouldNotifyDelegate("absent", false);
    // The value comes first, so this stores the string "word" under the key "text". The next line
    // then starts the absent counter "word" at 1, and the increment of "text" leaves the string
    // alone.
    statistics->setObjectForKeyedSubscript("word", "text");
    statistics->incrementNumberForKeyShouldNotifyDelegate("word", false);
    statistics->incrementNumberForKeyShouldNotifyDelegate("text", false);
    statistics->setMaxSizeForArrayWithKey(3, "capped");
    for (int index = 1; index <= 5; ++index) {
        statistics->addObjectToArrayWithKeyShouldNotifyDelegate(index, "capped", false);
        statistics->addObjectToArrayWithKeyShouldNotifyDelegate(index, "open", false);
    }
    statistics->addObjectToArrayWithKeyShouldNotifyDelegate(1, "text", false);
    EXPECT_EQ(statistics->objectForKeyedSubscript("absent"), platform::Value(-1));
    EXPECT_EQ(statistics->objectForKeyedSubscript("word"), platform::Value(1));
    EXPECT_EQ(statistics->objectForKeyedSubscript("text"), platform::Value("word"));
    // With a cap of 3, only the last three of 1..5 remain.
    EXPECT_EQ(statistics->objectForKeyedSubscript("capped"), platform::Value(platform::Array{3, 4, 5}));
    statistics->setMaxSizeForArrayWithKey(2, "open");
    // Lowering the cap trims at once: {1, 2, 3, 4, 5} becomes {4, 5}.
    EXPECT_EQ(statistics->objectForKeyedSubscript("open"), platform::Value(platform::Array{4, 5}));
    statistics->setMaxSizeForArrayWithKey(-1, "open");
    statistics->addObjectToArrayWithKeyShouldNotifyDelegate(6, "open", false);
    // With the cap removed, nothing is trimmed: {4, 5} plus 6 gives three elements.
    EXPECT_EQ(statistics->objectForKeyedSubscript("open")->asArray()->size(), 3u);

    statistics->setObjectForKeyShouldNotifyDelegate(platform::Value(), "text", false);
    EXPECT_FALSE(statistics->objectForKeyedSubscript("text"));
    EXPECT_NE(statistics->description().find("\"absent\" : -1"), std::string::npos)
        << statistics->description();
    statistics->removeAllObjects();
    EXPECT_TRUE(statistics->dictionary().isEmpty());
}

} // namespace
} // namespace ads
