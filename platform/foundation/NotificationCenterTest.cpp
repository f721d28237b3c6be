/*
 * Exercises NotificationCenter through its public interface: filtering by name and sender, removal
 * by destroying the token, observers that remove, add or post again while being called, a token
 * that outlives its center, and delivery and removal across threads. Every test builds its own
 * center except the last, which only compares two addresses from defaultCenter(). The fixture's
 * add() registers an observer on "N" that appends its label to m_calls and then runs an optional
 * action, so the order of labels is the order of delivery.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Each case pairs what is observed with what is posted. For example, observing "Changed" from
// &sender while posting with no object is not delivered, because a null posted object matches only
// an observer that gave no object.
TEST(NotificationCenter, FiltersByNameAndObject)
{
    // Only the addresses of these two locals are used, as two distinct sender identities.
    int sender = 0;
    int otherSender = 0;
    struct Case {
        const char* observedName;
        const void* observedObject;
        const char* postedName;
        const void* postedObject;
        bool delivered;
    };
    const Case cases[] = {
        {"Changed", nullptr, "Changed", nullptr, true},
        {"Changed", nullptr, "Changed", &sender, true},
        {"Changed", &sender, "Changed", &sender, true},
        {"Changed", &sender, "Changed", &otherSender, false},
        {"Changed", &sender, "Changed", nullptr, false},
        {"Changed", nullptr, "changed", nullptr, false},
        {"Changed", nullptr, "ChangedNotification", nullptr, false},
        {"", nullptr, "Anything", &sender, true},
        {"", &sender, "Anything", &sender, true},
        {"", &sender, "Anything", &otherSender, false},
    };
    for (const auto& testCase : cases) {
        // A fresh center per case keeps one case's observer from seeing another case's post.
        NotificationCenter center;
        std::vector<Notification> received;
        auto token =
            center.addObserver(testCase.observedName, testCase.observedObject,
                               [&](const Notification& notification) { received.push_back(notification); });
        center.post(testCase.postedName, testCase.postedObject, Dictionary{{"count", 3}});
        // ASSERT rather than EXPECT, so received[0] below is read only when exactly one
        // notification arrived; the streamed names identify the failing case.
        ASSERT_EQ(received.size(), testCase.delivered ? 1u : 0u)
            << testCase.observedName << " / " << testCase.postedName;
        if (!testCase.delivered)
            continue;
        EXPECT_EQ(received[0].name, testCase.postedName);
        EXPECT_EQ(received[0].object, testCase.postedObject);
        // Checks that userInfo reaches the observer with its contents intact, not just the name
        // and object.
        EXPECT_EQ(received[0].userInfo.valueForKey("count").integerValue(), 3);
    }
}

TEST(NotificationCenter, DestroyingTheTokenStopsDelivery)
{
    NotificationCenter center;
    int calls = 0;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
    center.post("N");
    token.reset();
    center.post("N");
    EXPECT_EQ(calls, 1);
}

// Observers that remove themselves or others, or add new ones, while a notification is delivered.
class NotificationCenterDuringDelivery : public testing::Test {
protected:
    std::unique_ptr<ObserverToken> add(std::string label, std::function<void()> action = {})
    {
        return m_center.addObserver("N", nullptr, [this, label, action](const Notification&) {
            m_calls.push_back(label);
            if (action)
                action();
        });
    }

    NotificationCenter m_center;
    std::vector<std::string> m_calls;
};

TEST_F(NotificationCenterDuringDelivery, ObserverRemovesItself)
{
    std::unique_ptr<ObserverToken> first;
    // The token is assigned after add() returns, and the callback reaches it through a reference,
    // so it resets its own token mid-delivery: "first" runs once, while "second" still gets both
    // posts.
    first = add("first", [&] { first.reset(); });
    auto second = add("second");
    m_center.post("N");
    m_center.post("N");
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(NotificationCenterDuringDelivery, ObserverRemovesALaterObserver)
{
    std::unique_ptr<ObserverToken> third;
    // "third" is removed by "first" before its turn comes in the same delivery, so it is never
    // called.
    auto first = add("first", [&] { third.reset(); });
    auto second = add("second");
    third = add("third");
    m_center.post("N");
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(NotificationCenterDuringDelivery, ObserverRemovesEveryone)
{
    std::vector<std::unique_ptr<ObserverToken>> tokens;
    // Clearing the vector destroys both tokens, including the one whose callback is running;
    // "second" is skipped in this delivery and nothing runs on the next post.
    tokens.push_back(add("first", [&] { tokens.clear(); }));
    tokens.push_back(add("second"));
    m_center.post("N");
    m_center.post("N");
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first"}));
}

TEST_F(NotificationCenterDuringDelivery, ObserverAddedDuringDeliveryWaitsForTheNextPost)
{
    std::unique_ptr<ObserverToken> late;
    auto first = add("first", [&] {
        // The guard adds only one late observer; on the second post it runs after "first" because
        // it was added later.
        if (!late)
            late = add("late");
    });
    m_center.post("N");
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first"}));
    m_center.post("N");
    EXPECT_EQ(m_calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST_F(NotificationCenterDuringDelivery, ObserverPostsAgain)
{
    int depth = 0;
    // Each call posts again until depth reaches 3, so deliveries nest three deep on one thread:
    // calls at depth 1, 2 and 3, then unwinding, for three labels in all.
    auto first = add("first", [&] {
        if (++depth < 3)
            m_center.post("N");
    });
    m_center.post("N");
    EXPECT_EQ(m_calls.size(), 3u);
}

TEST(NotificationCenter, TokenMayOutliveItsCenter)
{
    auto center = std::make_unique<NotificationCenter>();
    auto token = center->addObserver("N", nullptr, [](const Notification&) {});
    // The center is destroyed while the token lives; the test passes if the later token.reset()
    // completes without fault.
    center.reset();
    token.reset();
}

TEST(NotificationCenter, DeliversOnThePostingThread)
{
    NotificationCenter center;
    std::thread::id deliveredOn;
    auto token = center.addObserver("N", nullptr,
                                    [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id postedOn;
    std::thread poster([&] {
        postedOn = std::this_thread::get_id();
        center.post("N");
    });
    poster.join();
    EXPECT_EQ(deliveredOn, postedOn);
    // Confirms the post really happened on a thread other than the test's own.
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenter, RemovalWaitsForACallRunningOnAnotherThread)
{
    NotificationCenter center;
    // Atomics because the poster thread writes these flags while the test thread reads them.
    std::atomic<bool> entered = false;
    std::atomic<bool> finished = false;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) {
        entered = true;
        // The sleep keeps the callback running long enough that token.reset() almost surely starts
        // while it is still inside.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        finished = true;
    });
    std::thread poster([&] { center.post("N"); });
    // Spin until the callback has begun, so the removal below overlaps a running call.
    while (!entered)
        std::this_thread::yield();
    token.reset();
    // The observer's state may be torn down now: its callback is no longer running.
    EXPECT_TRUE(finished);
    poster.join();
}

TEST(NotificationCenter, ConcurrentRegistrationAndPosting)
{
    NotificationCenter center;
    std::atomic<int> delivered = 0;
    auto steady = center.addObserver("N", nullptr, [&](const Notification&) { ++delivered; });
    std::atomic<bool> stop = false;
    std::vector<std::thread> churners;
    for (int index = 0; index < 3; ++index) {
        // Churners keep adding and dropping "N" observers and posting "Other", which no "N"
        // observer receives, so only the steady observer counts the posters' "N" posts.
        churners.emplace_back([&] {
            while (!stop) {
                // The token dies at the end of each iteration, removing this observer right after
                // it was added.
                auto token = center.addObserver("N", nullptr, [](const Notification&) {});
                center.post("Other");
            }
        });
    }
    std::vector<std::thread> posters;
    for (int index = 0; index < 3; ++index) {
        posters.emplace_back([&] {
            for (int round = 0; round < 500; ++round)
                center.post("N");
        });
    }
    for (auto& poster : posters)
        poster.join();
    // Stopping only after the posters finish keeps the churn going through every post.
    stop = true;
    for (auto& churner : churners)
        churner.join();
    // Three posters times 500 rounds: each of the 1500 posts must reach the steady observer
    // exactly once despite the concurrent churn.
    EXPECT_EQ(delivered, 1500);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
} // namespace platform
