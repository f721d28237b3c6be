#include "ads/telemetry/DVAPinger.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "ads/telemetry/DVAWebViewPinger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace ads {

namespace {

constexpr int64_t defaultMaximumRetryURLCount = 10;
constexpr int64_t defaultURLRetryCount = 3;
constexpr double defaultPingIntervalSeconds = 60;
constexpr double defaultFirstPingIntervalSeconds = 3;
// Intervals come from a server: a day is longer than any pass needs and keeps the timer arithmetic sane.
constexpr double maximumPingIntervalSeconds = 24 * 60 * 60;

double pingIntervalSetting(std::string_view name, double defaultValue)
{
    return std::min(DVASettingsPositiveDouble(name, defaultValue), maximumPingIntervalSeconds);
}

// Every edit of the retry store goes to disk before the pinger goes on, so a process killed between a
// ping and its retry neither loses the retry nor sends it twice.
void saveRetryStore()
{
    if (!DVAUserDefaults().synchronize())
        DVALogWithLevel(1, "The ping retry store could not be saved; retries may be lost.");
}

void erasePinged(std::multiset<std::string>& pinged, const std::string& urlString)
{
    if (auto found = pinged.find(urlString); found != pinged.end())
        pinged.erase(found);
}

// Tries left of a stored entry; an entry of another shape has none.
int64_t retryCountOf(const platform::Value& entry)
{
    const auto* dictionary = entry.asDictionary();
    if (!dictionary)
        return 0;
    const auto* count = dictionary->get(DVAPinger::kRetryCountKey);
    return count && count->isNumber() ? count->integerValue() : 0;
}

platform::Value retryEntry(int64_t count)
{
    return platform::Dictionary{{DVAPinger::kRetryCountKey, count}};
}

// The stored list of group keys; one of another shape is discarded.
std::optional<platform::Array> retryGroupKeys(platform::UserDefaults& userDefaults)
{
    auto stored = userDefaults.objectForKey(DVAPinger::kRetryGroupKeysKey);
    if (!stored)
        return std::nullopt;
    if (const auto* groupKeys = stored->asArray())
        return *groupKeys;
    DVALogWithLevel(1, "Discarding a corrupt ping retry store (its group list is no list).");
    userDefaults.removeObjectForKey(DVAPinger::kRetryGroupKeysKey);
    saveRetryStore();
    return std::nullopt;
}

// One group of the store; one of another shape is discarded.
std::optional<platform::Dictionary> retryGroup(platform::UserDefaults& userDefaults,
                                               const std::string& groupKey)
{
    auto stored = userDefaults.objectForKey(groupKey);
    if (!stored)
        return std::nullopt;
    if (const auto* group = stored->asDictionary())
        return *group;
    DVALogWithLevel(1, "Discarding the corrupt ping retry group %@.", {groupKey});
    userDefaults.removeObjectForKey(groupKey);
    saveRetryStore();
    return std::nullopt;
}

// Whether a stored entry is one the store could have written: an http(s) URL no longer than the store takes,
// with a whole number of tries left within the cap. Spent entries (no tries left) are not malformed; the
// retry pass drops them as it always does.
bool isWellFormedRetryEntry(const std::string& retryURLString, const platform::Value& entry)
{
    if (retryURLString.size() > DVAPinger::kMaximumRetryURLLength || !DVAPingableURL(retryURLString))
        return false;
    const auto* dictionary = entry.asDictionary();
    const auto* count = dictionary ? dictionary->get(DVAPinger::kRetryCountKey) : nullptr;
    if (!count || !count->isInteger())
        return false;
    return count->integerValue() <= DVAPinger::kMaximumURLRetryCount;
}

} // namespace

platform::Array DVAPinger::cappedRetryGroupKeys(platform::UserDefaults& userDefaults)
{
    auto groupKeys = retryGroupKeys(userDefaults);
    if (!groupKeys)
        return {};
    platform::Array kept;
    size_t droppedGroups = 0;
    size_t droppedEntries = 0;
    for (const auto& groupKeyValue : *groupKeys) {
        const auto* groupKey = groupKeyValue.asString();
        bool isGroupName = groupKey && !groupKey->empty() && *groupKey != kRetryGroupKeysKey;
        bool isRepeated = std::ranges::find(kept, groupKeyValue) != kept.end();
        if (!isGroupName || isRepeated || kept.size() >= kMaximumRetryGroupCount) {
            ++droppedGroups;
            // A group past the cap goes with its entries; a repeated name leaves the kept group alone.
            if (isGroupName && !isRepeated)
                userDefaults.removeObjectForKey(*groupKey);
            continue;
        }
        kept.push_back(groupKeyValue);
        auto group = retryGroup(userDefaults, *groupKey);
        if (!group)
            continue;
        platform::Dictionary capped;
        for (const auto& [retryURLString, entry] : *group) {
            if (static_cast<int64_t>(capped.size()) < m_maximumRetryURLCount &&
                isWellFormedRetryEntry(retryURLString, entry))
                capped.set(retryURLString, entry);
        }
        if (capped.size() == group->size())
            continue;
        droppedEntries += group->size() - capped.size();
        userDefaults.setObjectForKey(capped, *groupKey);
    }
    if (droppedGroups == 0 && droppedEntries == 0)
        return kept;
    // Once for the store as it was read: what is written back keeps the caps.
    DVALogWithLevel(1,
                    "The ping retry store held more than it takes or entries it cannot use; dropped %@ "
                    "groups and %@ retry URLs.",
                    {std::to_string(droppedGroups), std::to_string(droppedEntries)});
    userDefaults.setObjectForKey(kept, kRetryGroupKeysKey);
    saveRetryStore();
    return kept;
}

std::shared_ptr<DVAPinger> DVAPinger::sharedInstance()
{
    static auto* s_instance = new std::shared_ptr<DVAPinger>(create());
    return *s_instance;
}

std::shared_ptr<DVAPinger> DVAPinger::create()
{
    return std::make_shared<DVAPinger>(PrivateTag{});
}

DVAPinger::DVAPinger(PrivateTag)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("pinger"))),
      m_maximumRetryURLCount(
          std::clamp<int64_t>(DVASettingsInteger("maximum_retry_url_count", defaultMaximumRetryURLCount), 0,
                              kMaximumRetryURLCountLimit)),
      m_URLRetryCount(std::clamp<int64_t>(DVASettingsInteger("url_time_to_live", defaultURLRetryCount), 0,
                                          kMaximumURLRetryCount))
{
}

DVAPinger::~DVAPinger()
{
    // Work still queued holds the pinger weakly, so it finds nothing to do; only the timer stops here,
    // and the web view goes to the main thread to die.
    if (m_scheduler)
        m_scheduler->stop();
    DVAReleaseOnMainThread(std::move(m_webViewPinger));
}

std::shared_ptr<DVAScheduler> DVAPinger::scheduler() const
{
    std::shared_ptr<DVAScheduler> scheduler;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        scheduler = m_scheduler;
    });
    return scheduler;
}

bool DVAPinger::isPingInFlight(const std::string& urlString) const
{
    bool inFlight = false;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        inFlight = m_pingedURLs.contains(urlString);
    });
    return inFlight;
}

size_t DVAPinger::pingsInFlightCount() const
{
    size_t count = 0;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        count = m_pingedURLs.size();
    });
    return count;
}

void DVAPinger::pingURLString(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                              Completion completion)
{
    m_lockQueue->async([weakSelf = weak_from_this(), urlString, queue = std::move(queue),
                        completion = std::move(completion)]() mutable {
        if (auto self = weakSelf.lock()) {
            ON_QUEUE(*self->m_lockQueue);
            self->pingOnLockQueue(urlString, std::move(queue), std::move(completion));
        } else if (queue && completion)
            queue->async([completion = std::move(completion)] { completion(false); });
    });
}

void DVAPinger::pingOnLockQueue(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                                Completion completion)
{
    auto url = DVAPingableURL(urlString);
    if (!url) {
        if (queue && completion)
            queue->async([completion = std::move(completion)] { completion(false); });
        return;
    }
    // Marked in flight before this task ends, so a retry pass queued behind it skips the URL.
    m_pingedURLs.insert(urlString);
    Completion finisher = [weakSelf = weak_from_this(), urlString, queue = std::move(queue),
                           completion = std::move(completion)](bool success) {
        if (auto self = weakSelf.lock()) {
            ON_QUEUE(*self->m_lockQueue);
            erasePinged(self->m_pingedURLs, urlString);
        }
        if (queue && completion)
            queue->async([completion, success] { completion(success); });
    };
    // The scheme test is case-sensitive on purpose: only a URL written "https:" is sure to be sent
    // over TLS by the direct loader; everything else takes the browser's road.
    bool webViewPingsEnabled = DVASettingsBool("enable_http_web_view_pings", true);
    if (!urlString.starts_with("https:") && webViewPingsEnabled && DVAWebViewPinger::isAvailable())
        return pingThroughWebView(urlString, std::move(finisher));
    sendPing(*url, std::move(finisher));
}

void DVAPinger::pingThroughWebView(const std::string& urlString, Completion completion)
{
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), urlString, queue = m_lockQueue,
                                           completion = std::move(completion)]() mutable {
        auto self = weakSelf.lock();
        if (!self) {
            queue->async([completion] { completion(false); });
            return;
        }
        if (!self->m_webViewPinger)
            self->m_webViewPinger = DVAWebViewPinger::create();
        if (self->m_webViewPinger) {
            self->m_webViewPinger->pingURLString(urlString, queue, std::move(completion));
            return;
        }
        // No web view can be had here: the ping still goes out, directly.
        queue->async([weakSelf, urlString, completion = std::move(completion)]() mutable {
            auto owner = weakSelf.lock();
            auto url = DVAPingableURL(urlString);
            if (!owner || !url)
                return completion(false);
            ON_QUEUE(*owner->m_lockQueue);
            owner->sendPing(*url, std::move(completion));
        });
    });
}

void DVAPinger::sendPing(const platform::URL& url, Completion completion)
{
    // Cookies stay off (the request's default): a ping to a server-chosen URL carries no credentials.
    platform::URLRequest request(url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    if (auto userAgent = DVANetwork::sharedInstance().userAgentString(); !userAgent.empty())
        request.setValueForHTTPHeaderField(userAgent, "User-Agent");
    // Ping bodies say nothing worth a log line.
    DVASendAsynchronousURLRequest(
        std::move(request), DVABodyLoggingLevel::None, {},
        [queue = m_lockQueue,
         completion = std::move(completion)](platform::ErrorOr<platform::URLResponseAndData> result) {
            int status = result.isError() ? 0 : result->response.statusCode();
            queue->async([completion, status] { completion(status >= 200 && status <= 299); });
        });
}

void DVAPinger::pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                       const std::string& retryURLString)
{
    if (groupKey.empty() || retryURLString.empty() || url.absoluteString().empty())
        return;
    m_lockQueue->async(
        [weakSelf = weak_from_this(), groupKey, urlString = url.absoluteString(), retryURLString] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            ON_QUEUE(*self->m_lockQueue);
            self->storeRetryURLString(retryURLString, groupKey);
            // The stored retry URL counts as in flight with the first ping, so a retry pass that
            // comes before its answer does not send it a second time.
            self->m_pingedURLs.insert(retryURLString);
            self->pingOnLockQueue(urlString, self->m_lockQueue,
                                  [weakSelf, groupKey, retryURLString](bool success) {
                                      auto owner = weakSelf.lock();
                                      if (!owner)
                                          return;
                                      ON_QUEUE(*owner->m_lockQueue);
                                      erasePinged(owner->m_pingedURLs, retryURLString);
                                      if (success)
                                          owner->removeRetryURLString(retryURLString, groupKey);
                                  });
        });
}

void DVAPinger::storeRetryURLString(const std::string& retryURLString, const std::string& groupKey)
{
    platform::MutexLocker lock(m_storeMutex);
    storeRetryURLStringLocked(retryURLString, groupKey);
}

void DVAPinger::storeRetryURLStringLocked(const std::string& retryURLString, const std::string& groupKey)
{
    if (retryURLString.empty() || groupKey.empty())
        return;
    if (retryURLString.size() > kMaximumRetryURLLength) {
        DVALogWithLevel(1, "Not keeping a retry URL longer than the retry store takes.");
        return;
    }
    auto& userDefaults = DVAUserDefaults();
    platform::Array groupKeys = cappedRetryGroupKeys(userDefaults);
    bool changed = false;
    if (std::ranges::find(groupKeys, platform::Value(groupKey)) == groupKeys.end()) {
        if (groupKeys.size() >= kMaximumRetryGroupCount) {
            DVALogWithLevel(1, "The ping retry store is full; not keeping the retry group %@.", {groupKey});
            return;
        }
        groupKeys.push_back(groupKey);
        userDefaults.setObjectForKey(groupKeys, kRetryGroupKeysKey);
        changed = true;
    }
    platform::Dictionary group = retryGroup(userDefaults, groupKey).value_or(platform::Dictionary{});
    if (static_cast<int64_t>(group.size()) < m_maximumRetryURLCount && !group.contains(retryURLString)) {
        group.set(retryURLString, retryEntry(m_URLRetryCount));
        userDefaults.setObjectForKey(group, groupKey);
        changed = true;
    }
    if (changed)
        saveRetryStore();
}

void DVAPinger::removeRetryURLString(const std::string& retryURLString, const std::string& groupKey)
{
    if (retryURLString.empty() || groupKey.empty())
        return;
    platform::MutexLocker lock(m_storeMutex);
    auto& userDefaults = DVAUserDefaults();
    auto group = retryGroup(userDefaults, groupKey);
    if (!group || !group->remove(retryURLString))
        return;
    userDefaults.setObjectForKey(*group, groupKey);
    saveRetryStore();
}

void DVAPinger::pingRetryURLs()
{
    ON_QUEUE(*m_lockQueue);
    for (const auto& target : takeRetryURLsToPing()) {
        pingOnLockQueue(target.first, m_lockQueue,
                        [weakSelf = weak_from_this(), retryURLString = target.first,
                         groupKey = target.second](bool success) {
                            auto owner = weakSelf.lock();
                            if (owner && success)
                                owner->removeRetryURLString(retryURLString, groupKey);
                        });
    }
}

std::vector<std::pair<std::string, std::string>> DVAPinger::takeRetryURLsToPing()
{
    platform::MutexLocker lock(m_storeMutex);
    std::vector<std::pair<std::string, std::string>> toPing;
    auto& userDefaults = DVAUserDefaults();
    bool changed = false;
    for (const auto& groupKeyValue : cappedRetryGroupKeys(userDefaults)) {
        const auto* groupKey = groupKeyValue.asString();
        if (!groupKey)
            continue;
        auto group = retryGroup(userDefaults, *groupKey);
        if (!group)
            continue;
        platform::Dictionary remaining;
        for (const auto& [retryURLString, entry] : *group) {
            if (m_pingedURLs.contains(retryURLString)) {
                remaining.set(retryURLString, entry);
                continue;
            }
            int64_t count = retryCountOf(entry);
            if (count < 1)
                continue;
            remaining.set(retryURLString, retryEntry(count - 1));
            toPing.emplace_back(retryURLString, *groupKey);
        }
        if (remaining == *group)
            continue;
        // Written before any of the pings completes, so a success removes from the lowered store.
        userDefaults.setObjectForKey(remaining, *groupKey);
        changed = true;
    }
    // On disk before the first retry leaves: a process killed now has used up exactly the tries sent.
    if (changed)
        saveRetryStore();
    return toPing;
}

void DVAPinger::start()
{
    double pingInterval = pingIntervalSetting("ping_interval", defaultPingIntervalSeconds);
    double firstPingInterval = pingIntervalSetting("first_ping_interval", defaultFirstPingIntervalSeconds);
    m_lockQueue->async([weakSelf = weak_from_this(), pingInterval, firstPingInterval] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        ON_QUEUE(*self->m_lockQueue);
        bool isNew = !self->m_scheduler;
        if (isNew)
            self->m_scheduler = DVAScheduler::initWithInterval(pingInterval);
        platform::DispatchQueue::main().async([weakSelf, scheduler = self->m_scheduler, isNew] {
            auto owner = weakSelf.lock();
            if (!owner)
                return;
            if (isNew) {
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
