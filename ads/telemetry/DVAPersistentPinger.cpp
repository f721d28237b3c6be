/*
 * Sends fire-and-forget GET pings and keeps a user-defaults store of retry URLs that a periodic
 * pass sends again. Each public entry hops onto m_lockQueue holding only a weak pointer, so queued
 * work does nothing once the pinger is gone. On that queue a URL is checked and held in
 * m_pingedURLs while its request is out. sendPing's answer returns to the lock queue before any
 * caller queue. pingWithRetryGroupKeyURLRetryURLString stores the retry URL before pinging;
 * pingRetryURLs lowers counts, rewrites each group and pings what is due. start() makes the
 * DVAScheduler once, arms it on the main queue and may add an earlier first pass.
 */
#include "ads/telemetry/DVAPersistentPinger.h"

#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace ads {

namespace {

// Defaults used when the settings are absent: ten URLs per group, three tries per retry URL, a
// 60-second pass with the first one at 3 seconds.
constexpr int64_t defaultMaximumRetryURLCount = 10;
constexpr int64_t defaultURLRetryCount = 3;
constexpr double defaultPingIntervalSeconds = 60;
constexpr double defaultFirstPingIntervalSeconds = 3;

// Pings go to servers over http(s) only; any other scheme (file:, data:, ...) is refused like an
// unparsable URL rather than handed to the loader.
std::optional<platform::URL> pingableURL(const std::string& urlString)
{
    // An empty string is refused before parsing.
    if (urlString.empty())
        return std::nullopt;
    auto url = platform::URL::parse(urlString);
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(*url))
        return std::nullopt;
    return url.releaseValue();
}

// Tries left of a stored entry; an entry of another shape has none.
int64_t retryCountOf(const platform::Value& entry)
{
    // A non-dictionary entry, or one with a missing or non-numeric count, gets 0, which the pass
    // treats as spent and drops.
    const auto* dictionary = entry.asDictionary();
    if (!dictionary)
        return 0;
    const auto* count = dictionary->get(DVAPersistentPinger::kRetryCountKey);
    return count && count->isNumber() ? count->integerValue() : 0;
}

platform::Value retryEntry(int64_t count)
{
    return platform::Dictionary{{DVAPersistentPinger::kRetryCountKey, count}};
}

} // namespace

std::shared_ptr<DVAPersistentPinger> DVAPersistentPinger::sharedInstance()
{
    // The heap shared_ptr is never freed, so the instance outlives static destruction. create()
    // runs once, on the first call.
    static auto* s_instance = new std::shared_ptr<DVAPersistentPinger>(create());
    return *s_instance;
}

std::shared_ptr<DVAPersistentPinger> DVAPersistentPinger::create()
{
    // make_shared gives the shared ownership that weak_from_this needs. PrivateTag is private, so
    // only members can name it to reach the constructor.
    return std::make_shared<DVAPersistentPinger>(PrivateTag{});
}

// Both counts are read once and negatives are clamped to 0 (-4 becomes 0). With a capacity of 0
// nothing is ever stored, since a group of size 0 already counts as full.
DVAPersistentPinger::DVAPersistentPinger(PrivateTag)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("pinger"))),
      m_maximumRetryURLCount(
          std::max<int64_t>(0, DVASettingsInteger("maximum_retry_url_count", defaultMaximumRetryURLCount))),
      m_URLRetryCount(std::max<int64_t>(0, DVASettingsInteger("url_time_to_live", defaultURLRetryCount)))
{
}

DVAPersistentPinger::~DVAPersistentPinger()
{
    // Work still queued holds the pinger weakly, so it finds nothing to do; only the timer stops here.
    if (m_scheduler)
        m_scheduler->stop();
}

std::shared_ptr<DVAScheduler> DVAPersistentPinger::scheduler() const
{
    std::shared_ptr<DVAScheduler> scheduler;
    // The read runs on the lock queue, where m_scheduler is written.
    m_lockQueue->sync([&] { scheduler = m_scheduler; });
    return scheduler;
}

bool DVAPersistentPinger::isPingInFlight(const std::string& urlString) const
{
    bool inFlight = false;
    m_lockQueue->sync([&] { inFlight = m_pingedURLs.contains(urlString); });
    return inFlight;
}

void DVAPersistentPinger::pingURLString(const std::string& urlString,
                                        std::shared_ptr<platform::DispatchQueue> queue, Completion completion)
{
    m_lockQueue->async([weakSelf = weak_from_this(), urlString, queue = std::move(queue),
                        completion = std::move(completion)]() mutable {
        // If the pinger is gone, a caller that gave both a queue and a completion still hears
        // false.
        if (auto self = weakSelf.lock())
            self->pingOnLockQueue(urlString, std::move(queue), std::move(completion));
        else if (queue && completion)
            queue->async([completion = std::move(completion)] { completion(false); });
    });
}

void DVAPersistentPinger::pingOnLockQueue(const std::string& urlString,
                                          std::shared_ptr<platform::DispatchQueue> queue,
                                          Completion completion)
{
    ON_QUEUE(*m_lockQueue);
    auto url = pingableURL(urlString);
    // A refused URL completes false without entering the in-flight set.
    if (!url) {
        if (queue && completion)
            queue->async([completion = std::move(completion)] { completion(false); });
        return;
    }
    // Marked in flight before this task ends, so a retry pass queued behind it skips the URL.
    m_pingedURLs.insert(urlString);
    // FIXME: Plain-http pings go through a hidden web view when one is available; until that
    // pinger exists every ping is sent directly.
    sendPing(*url, [weakSelf = weak_from_this(), urlString, queue = std::move(queue),
                    completion = std::move(completion)](bool success) {
        // This runs on the lock queue, because sendPing's completion hops there. The URL leaves
        // the in-flight set whatever the outcome.
        if (auto self = weakSelf.lock())
            self->m_pingedURLs.erase(urlString);
        // The result is delivered only when both queue and completion were given; if either is
        // null it is dropped.
        if (queue && completion)
            queue->async([completion, success] { completion(success); });
    });
}

void DVAPersistentPinger::sendPing(const platform::URL& url, std::function<void(bool success)> completion)
{
    ON_QUEUE(*m_lockQueue);
    // Cookies stay off (the request's default): a ping to a server-chosen URL carries no credentials.
    platform::URLRequest request(url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    // Bounds how much response the loader accepts for a ping.
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    // The header is set only when a user agent has been learned. The value is passed first and the
    // field name second.
    if (auto userAgent = DVANetwork::sharedInstance().userAgentString(); !userAgent.empty())
        request.setValueForHTTPHeaderField(userAgent, "User-Agent");
    // Ping bodies say nothing worth a log line.
    DVASendAsynchronousURLRequest(
        std::move(request), DVABodyLoggingLevel::None, {},
        [queue = m_lockQueue,
         completion = std::move(completion)](platform::ErrorOr<platform::URLResponseAndData> result) {
            // An error counts as status 0. Only 200–299 succeeds, so 204 is true while 404 and 500
            // are false.
            int status = result.isError() ? 0 : result->response.statusCode();
            // The hop back to the lock queue lets completions touch m_pingedURLs and the store
            // without a lock.
            queue->async([completion, status] { completion(status >= 200 && status <= 299); });
        });
}

void DVAPersistentPinger::pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey,
                                                                 const platform::URL& url,
                                                                 const std::string& retryURLString)
{
    // Any empty argument ends the call before anything is queued.
    if (groupKey.empty() || retryURLString.empty() || url.absoluteString().empty())
        return;
    m_lockQueue->async(
        [weakSelf = weak_from_this(), groupKey, urlString = url.absoluteString(), retryURLString] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Stored before the ping, so a failure leaves the retry URL in user defaults for a
            // later pass.
            self->storeRetryURLString(retryURLString, groupKey);
            // The stored retry URL counts as in flight with the first ping, so a retry pass that
            // comes before its answer does not send it a second time.
            self->m_pingedURLs.insert(retryURLString);
            // Passing the lock queue as the caller queue makes this completion run there too,
            // where it may edit the set and the store.
            self->pingOnLockQueue(urlString, self->m_lockQueue,
                                  [weakSelf, groupKey, retryURLString](bool success) {
                                      auto owner = weakSelf.lock();
                                      if (!owner)
                                          return;
                                      // Leaves the in-flight set either way; on failure the stored
                                      // entry stays for the pass.
                                      owner->m_pingedURLs.erase(retryURLString);
                                      if (success)
                                          owner->removeRetryURLString(retryURLString, groupKey);
                                  });
        });
}

void DVAPersistentPinger::storeRetryURLString(const std::string& retryURLString, const std::string& groupKey)
{
    if (retryURLString.empty() || groupKey.empty())
        return;
    auto& userDefaults = DVAUserDefaults();
    platform::Array groupKeys = userDefaults.arrayForKey(kRetryGroupKeysKey).value_or(platform::Array{});
    // A new key is appended only once, keeping the list in first-use order.
    if (std::ranges::find(groupKeys, platform::Value(groupKey)) == groupKeys.end()) {
        groupKeys.push_back(groupKey);
        userDefaults.setObjectForKey(groupKeys, kRetryGroupKeysKey);
    }
    platform::Dictionary group = userDefaults.dictionaryForKey(groupKey).value_or(platform::Dictionary{});
    // A full group, or one that already holds the URL, is left unchanged; an existing URL keeps
    // its count. With 10 entries and a capacity of 10, a new URL is not stored.
    if (static_cast<int64_t>(group.size()) >= m_maximumRetryURLCount || group.contains(retryURLString))
        return;
    // A new entry starts with m_URLRetryCount tries.
    group.set(retryURLString, retryEntry(m_URLRetryCount));
    userDefaults.setObjectForKey(group, groupKey);
}

void DVAPersistentPinger::removeRetryURLString(const std::string& retryURLString, const std::string& groupKey)
{
    if (retryURLString.empty() || groupKey.empty())
        return;
    auto& userDefaults = DVAUserDefaults();
    auto group = userDefaults.dictionaryForKey(groupKey);
    // Nothing is written back when the group or the URL is absent.
    if (!group || !group->remove(retryURLString))
        return;
    userDefaults.setObjectForKey(*group, groupKey);
}

void DVAPersistentPinger::pingRetryURLs()
{
    ON_QUEUE(*m_lockQueue);
    auto& userDefaults = DVAUserDefaults();
    auto groupKeys = userDefaults.arrayForKey(kRetryGroupKeysKey);
    // A missing group list, or a stored value that is not an array, ends the pass.
    if (!groupKeys)
        return;
    for (const auto& groupKeyValue : *groupKeys) {
        // Non-string keys and groups that are not dictionaries are skipped rather than trusted.
        const auto* groupKey = groupKeyValue.asString();
        if (!groupKey)
            continue;
        auto group = userDefaults.dictionaryForKey(*groupKey);
        if (!group)
            continue;
        platform::Dictionary remaining;
        std::vector<std::string> toPing;
        for (const auto& [retryURLString, entry] : *group) {
            // A URL whose ping is still out keeps its entry and count unchanged and is not pinged
            // again.
            if (m_pingedURLs.contains(retryURLString)) {
                remaining.set(retryURLString, entry);
                continue;
            }
            int64_t count = retryCountOf(entry);
            // Entries not copied into remaining disappear when the group is rewritten. Count 1 is
            // stored as 0 and pinged once; the next pass drops it, so three tries mean three
            // pings.
            if (count < 1)
                continue;
            remaining.set(retryURLString, retryEntry(count - 1));
            toPing.push_back(retryURLString);
        }
        // Written before any of the pings completes, so a success removes from the lowered store.
        userDefaults.setObjectForKey(remaining, *groupKey);
        for (const auto& retryURLString : toPing) {
            // pingOnLockQueue marks each URL in flight, so a later pass skips it until its answer
            // arrives.
            pingOnLockQueue(
                retryURLString, m_lockQueue,
                [weakSelf = weak_from_this(), retryURLString, groupKey = *groupKey](bool success) {
                    auto owner = weakSelf.lock();
                    // A failure leaves the lowered entry in place.
                    if (owner && success)
                        owner->removeRetryURLString(retryURLString, groupKey);
                });
        }
    }
}

void DVAPersistentPinger::start()
{
    // A value that is not positive falls back to the default; the tests show ping_interval "0"
    // giving 60.
    double pingInterval = DVASettingsPositiveDouble("ping_interval", defaultPingIntervalSeconds);
    double firstPingInterval =
        DVASettingsPositiveDouble("first_ping_interval", defaultFirstPingIntervalSeconds);
    m_lockQueue->async([weakSelf = weak_from_this(), pingInterval, firstPingInterval] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The check and creation happen on the lock queue, so concurrent start() calls make only
        // one scheduler.
        bool isNew = !self->m_scheduler;
        if (isNew)
            self->m_scheduler = DVAScheduler::initWithInterval(pingInterval);
        platform::DispatchQueue::main().async([weakSelf, scheduler = self->m_scheduler, isNew] {
            auto owner = weakSelf.lock();
            if (!owner)
                return;
            if (isNew) {
                // The task is registered only by the start that made the scheduler; later starts
                // only call start() again.
                scheduler->taskIDScheduledOnQueue(owner->m_lockQueue, [weakSelf] {
                    if (auto pinger = weakSelf.lock())
                        pinger->pingRetryURLs();
                });
            }
            scheduler->start();
        });
        // Only the start that makes the scheduler adds the early first pass.
        if (isNew && firstPingInterval < pingInterval) {
            auto delay = std::chrono::milliseconds(std::llround(firstPingInterval * 1000));
            self->m_lockQueue->asyncAfter(delay, [weakSelf] {
                if (auto pinger = weakSelf.lock())
                    pinger->pingRetryURLs();
            });
        }
    });
}

} // namespace ads
