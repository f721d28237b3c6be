#pragma once

// The SDK's fire-and-forget GET pings (impressions, clicks, the foreground ping) with a persistent
// store of retry URLs in user defaults that a repeating pass sends again until they succeed or run
// out of tries. A ping succeeds on an HTTP response with a 2xx status and no error.
//
// Retry store: "/doruva/ads/retry_group_keys" lists the group keys in first-use order; under each
// group key sits a dictionary from retry URL to {"/doruva/ads/retry_count": tries left}. Stored
// values of another shape are ignored, never trusted.
//
// One process-wide instance (sharedInstance()), registered with the foundation as its pinger; tests
// make their own with create(). Any thread may call it: the in-flight set, the scheduler and every
// edit of the store run on the private "pinger" queue, where completions run too before they reach
// the caller's queue. The retry pass is driven by a DVAScheduler on the main run loop.

#include "ads/foundation/DVAPinger.h"
#include "ads/foundation/DVAScheduler.h"
#include "platform/dispatch/DispatchQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace ads {

class DVAPersistentPinger final : public DVAPinger, public std::enable_shared_from_this<DVAPersistentPinger> {
    struct PrivateTag {};

public:
    static constexpr const char* kRetryGroupKeysKey = "/doruva/ads/retry_group_keys";
    static constexpr const char* kRetryCountKey = "/doruva/ads/retry_count";

    static std::shared_ptr<DVAPersistentPinger> sharedInstance();
    // Reads the group capacity and the tries of a new retry URL from the settings now.
    static std::shared_ptr<DVAPersistentPinger> create();

    explicit DVAPersistentPinger(PrivateTag);
    ~DVAPersistentPinger() override;

    using Completion = std::function<void(bool success)>;
    // Sends a GET. The completion runs on `queue` when both are given. An empty or unparsable URL,
    // or one that is not http(s), completes with false.
    void pingURLString(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                       Completion completion);

    // DVAPinger. start() makes the scheduler of the retry pass once; later calls only restart it.
    void start() override;
    // Stores the retry URL in the group, then pings the URL; a success takes the retry URL out again.
    // Nothing happens unless all three are given.
    void pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                const std::string& retryURLString) override;

    // Store edits; they take no lock of their own (the pinger calls them on its queue).
    void storeRetryURLString(const std::string& retryURLString, const std::string& groupKey);
    void removeRetryURLString(const std::string& retryURLString, const std::string& groupKey);
    // One retry pass; runs on the pinger's queue.
    void pingRetryURLs();

    std::shared_ptr<platform::DispatchQueue> lockQueue() const { return m_lockQueue; }
    int64_t maximumRetryURLCount() const { return m_maximumRetryURLCount; }
    int64_t URLRetryCount() const { return m_URLRetryCount; }
    bool isPingInFlight(const std::string& urlString) const;
    // The running scheduler, or null before start() (tests).
    std::shared_ptr<DVAScheduler> scheduler() const;

private:
    // On the lock queue.
    void pingOnLockQueue(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                         Completion completion);
    void sendPing(const platform::URL& url, std::function<void(bool success)> completion);

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    const int64_t m_maximumRetryURLCount;
    const int64_t m_URLRetryCount;
    // On m_lockQueue.
    std::shared_ptr<DVAScheduler> m_scheduler;
    std::set<std::string> m_pingedURLs;
};

} // namespace ads
