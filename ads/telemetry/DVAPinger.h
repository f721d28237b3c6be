#pragma once

// The SDK's fire-and-forget GET pings (impressions, clicks, the foreground ping, crash reports) with a
// persistent store of retry URLs in user defaults that a repeating pass sends again until they
// succeed or run out of tries. A ping succeeds on an HTTP response with a 2xx status and no error.
// Pings that are not https go through DVAWebViewPinger when it is allowed and available.
//
// Retry store: "/doruva/ads/retry_group_keys" lists the group keys in first-use order; under each
// group key sits a dictionary from retry URL to {"/doruva/ads/retry_count": tries left}. The store
// is written to disk (atomically) as each edit is made, so a retry survives the process being
// killed at any point; it is capped in groups, entries per group, URL length and tries, both as entries
// are added and as the store is read back. Stored values of another shape are discarded with a log line,
// never trusted.
//
// One process-wide instance (sharedInstance()), registered with the foundation as its pinger; tests
// make their own with create(). Any thread may call it: the in-flight set, the scheduler and every
// edit of the store run on the private "pinger" queue, where completions run too before they reach
// the caller's queue. The retry pass is driven by a DVAScheduler on the main run loop; the web-view
// pinger lives on the main thread.

#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVAScheduler.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class UserDefaults;
}

namespace ads {

class DVAWebViewPinger;

class DVAPinger final : public DVAPingerService, public std::enable_shared_from_this<DVAPinger> {
    struct PrivateTag {};

public:
    static constexpr const char* kRetryGroupKeysKey = "/doruva/ads/retry_group_keys";
    static constexpr const char* kRetryCountKey = "/doruva/ads/retry_count";
    // Caps of the store: what a server setting or a caller asks beyond them is refused or clamped.
    static constexpr size_t kMaximumRetryGroupCount = 32;
    static constexpr int64_t kMaximumRetryURLCountLimit = 100;
    static constexpr int64_t kMaximumURLRetryCount = 100;
    static constexpr size_t kMaximumRetryURLLength = 16 * 1024;

    static std::shared_ptr<DVAPinger> sharedInstance();
    // Reads the group capacity and the tries of a new retry URL from the settings now.
    static std::shared_ptr<DVAPinger> create();

    explicit DVAPinger(PrivateTag);
    ~DVAPinger() override;

    using Completion = std::function<void(bool success)>;
    // Sends a GET. The completion runs on `queue` when both are given. An empty or unparsable URL,
    // or one that is not http(s), completes with false.
    void pingURLString(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                       Completion completion);

    // DVAPingerService. start() makes the scheduler of the retry pass once; later calls only restart it.
    void start() override;
    // Stores the retry URL in the group, then pings the URL; a success takes the retry URL out again.
    // Nothing happens unless all three are given.
    void pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                const std::string& retryURLString) override;

    // Store edits, each under the store's lock, so edits from the pinger's queue and from other threads
    // (the crash reporter's merge of an earlier process's reports) never interleave.
    void storeRetryURLString(const std::string& retryURLString, const std::string& groupKey)
        EXCLUDES(m_storeMutex);
    void removeRetryURLString(const std::string& retryURLString, const std::string& groupKey)
        EXCLUDES(m_storeMutex);
    // One retry pass; runs on the pinger's queue.
    void pingRetryURLs();

    std::shared_ptr<platform::DispatchQueue> lockQueue() const { return m_lockQueue; }
    int64_t maximumRetryURLCount() const { return m_maximumRetryURLCount; }
    int64_t URLRetryCount() const { return m_URLRetryCount; }
    bool isPingInFlight(const std::string& urlString) const;
    size_t pingsInFlightCount() const;
    // The running scheduler, or null before start() (tests).
    std::shared_ptr<DVAScheduler> scheduler() const;

private:
    void pingOnLockQueue(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                         Completion completion) REQUIRES(*m_lockQueue);
    void sendPing(const platform::URL& url, Completion completion) REQUIRES(*m_lockQueue);
    void pingThroughWebView(const std::string& urlString, Completion completion) REQUIRES(*m_lockQueue);
    // Lowers the tries of every stored retry URL not in flight and returns those to send, as (retry
    // URL, group key).
    std::vector<std::pair<std::string, std::string>> takeRetryURLsToPing() REQUIRES(*m_lockQueue)
        EXCLUDES(m_storeMutex);
    void storeRetryURLStringLocked(const std::string& retryURLString, const std::string& groupKey)
        REQUIRES(m_storeMutex);
    // The store's group keys, with the caps new entries meet applied to what was read from disk: groups
    // past the cap, entries past a group's cap, URLs too long or not http(s) and tries out of range are
    // dropped and the store written back, with one log line that says what went.
    platform::Array cappedRetryGroupKeys(platform::UserDefaults&) REQUIRES(m_storeMutex);

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    // Held across each read-modify-write of the retry store (which lives in user defaults).
    platform::Mutex m_storeMutex;
    const int64_t m_maximumRetryURLCount;
    const int64_t m_URLRetryCount;
    std::shared_ptr<DVAScheduler> m_scheduler GUARDED_BY(*m_lockQueue);
    std::multiset<std::string> m_pingedURLs GUARDED_BY(*m_lockQueue);
    // On the main thread; made on first use.
    std::shared_ptr<DVAWebViewPinger> m_webViewPinger;
};

} // namespace ads
