/*
 * Keeps at most one executor for the logging script and obtains it through a single guarded
 * update. updateIfNeeded checks the config, then starts a versioned-cache download. The completion
 * checks that the script is valid UTF-8 and matches the digest, then builds the executor. Every
 * failure path clears m_isUpdating, so a later updateIfNeeded can try again. Callers copy the
 * executor under the mutex and call it outside.
 */
#include "ads/telemetry/DVALogbook.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVALogbookAdViewCommandExecutor.h"
#include "ads/telemetry/DVALogbookJSCoreCommandExecutor.h"
#include "ads/telemetry/DVALogbookTimerCommandExecutor.h"
#include "ads/telemetry/DVAVersionedCache.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cctype>

namespace ads {
namespace {

bool matchesDigest(const std::string& script, const std::optional<std::string>& expectedSHA256)
{
    // With no configured digest, any script is accepted.
    if (!expectedSHA256)
        return true;
    std::string expected = *expectedSHA256;
    // The configured digest is lowercased before the exact comparison, so uppercase hex in the
    // config still matches.
    std::ranges::transform(expected, expected.begin(), [](unsigned char c) { return std::tolower(c); });
    return platform::hexString(platform::sha256Digest(script)) == expected;
}

} // namespace

const std::shared_ptr<DVALogbook>& DVALogbook::sharedInstance()
{
    // The pointer is intentionally never deleted, so the shared instance outlives every static
    // destructor at exit.
    static auto* s_instance = new std::shared_ptr<DVALogbook>(create());
    return *s_instance;
}

std::shared_ptr<DVALogbook> DVALogbook::create()
{
    auto logbook = std::make_shared<DVALogbook>(PrivateTag{});
    // The update starts here rather than in the constructor because it needs weak_from_this, which
    // requires an existing shared owner.
    logbook->updateIfNeeded();
    return logbook;
}

void DVALogbook::updateIfNeeded()
{
    std::shared_ptr<DVAVersionedCache> cache;
    std::optional<DVALogbookConfig> config;
    {
        platform::MutexLocker lock(m_mutex);
        // One executor, one update at a time: a loaded engine or an update in flight returns at
        // once.
        if (m_commandExecutor || m_isUpdating)
            return;
        config = DVALogbookConfig::current();
        if (!config || !config->scriptURL)
            return;
        if (!DVAURLIsHTTPSOrLoopbackHTTP(*config->scriptURL)) {
            DVALogWithLevel(2, "Event log script refused: %@ is not an https URL.",
                            {config->scriptURL->absoluteString()});
            return;
        }
        // The cache is created once, on the first update, and reused by later retries.
        if (!m_versionedCache)
            m_versionedCache = DVAVersionedCache::create(kVersionedCacheID);
        // The flag is set before the lock is released, so a concurrent call sees the update and
        // returns.
        m_isUpdating = true;
        cache = m_versionedCache;
    }
    // Weak references keep the pending download from holding the engine or cache alive; if the
    // engine is gone, the completion does nothing.
    std::weak_ptr<DVALogbook> weakSelf = weak_from_this();
    std::weak_ptr<DVAVersionedCache> weakCache = cache;
    // A config without a version passes an empty string.
    cache->updateWithURLVersionCompletionBlock(*config->scriptURL, config->version.value_or(""),
                                               [weakSelf, weakCache, config = *config](const auto&) {
                                                   if (auto self = weakSelf.lock())
                                                       self->didUpdateCache(weakCache, config);
                                               });
}

void DVALogbook::didUpdateCache(const std::weak_ptr<DVAVersionedCache>& weakCache,
                                const DVALogbookConfig& config)
{
    auto cache = weakCache.lock();
    // A vanished cache or missing data reads as an empty script and ends in the reset below.
    auto data = cache ? cache->cacheData() : std::nullopt;
    std::string script = data ? std::string(data->begin(), data->end()) : std::string();
    if (script.empty() || !platform::isValidUtf8(script))
        return resetUpdateCheckingState();
    if (!matchesDigest(script, config.scriptSHA256)) {
        DVALogWithLevel(2, "Event log script refused: its SHA-256 does not match.");
        return resetUpdateCheckingState();
    }
    updateCommandExecutorWithConfig(config, script);
}

void DVALogbook::resetUpdateCheckingState()
{
    platform::MutexLocker lock(m_mutex);
    m_isUpdating = false;
}

void DVALogbook::updateCommandExecutorWithConfig(const DVALogbookConfig& config, const std::string& script)
{
    MAIN_THREAD_ONLY();
    std::shared_ptr<DVALogbookCommandExecuting> executor;
    if (config.useJSCore)
        executor = DVALogbookJSCoreCommandExecutor::initWithScript(script);
    else
        executor = DVALogbookAdViewCommandExecutor::initWithScript(script, config.baseURL);
    auto wrapper = DVALogbookTimerCommandExecutor::create(std::move(executor), config.beaconInterval);
    // The executor is built before the lock is taken; only the handover runs under the mutex.
    platform::MutexLocker lock(m_mutex);
    m_commandExecutor = std::move(wrapper);
    // Clearing the flag together with storing the executor means updateIfNeeded then returns
    // because of the executor.
    m_isUpdating = false;
}

bool DVALogbook::isLoaded() const
{
    // The executor is copied under the lock and queried outside it, so its call never runs with
    // m_mutex held.
    auto executor = commandExecutor();
    return executor && executor->isLoaded();
}

void DVALogbook::asynchronouslyExecuteCommands(const platform::Array& commands)
{
    if (auto executor = commandExecutor())
        executor->asynchronouslyExecuteCommands(commands);
}

std::string DVALogbook::nextUniqueID()
{
    platform::MutexLocker lock(m_mutex);
    // The counter is incremented first, so the first ID ends in ":1".
    ++m_uniqueIDCounter;
    return DVAApplication::sharedInstance().UUIDString() + ":" + std::to_string(m_uniqueIDCounter);
}

std::shared_ptr<DVALogbookTimerCommandExecutor> DVALogbook::commandExecutor() const
{
    platform::MutexLocker lock(m_mutex);
    return m_commandExecutor;
}

bool DVALogbook::isUpdating() const
{
    platform::MutexLocker lock(m_mutex);
    return m_isUpdating;
}

} // namespace ads
