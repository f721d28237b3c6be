// The parts of DVAApplication that talk to the server side: the application settings kept in a
// DVAConfiguration and archived in user defaults, their refresh through the SDK-core script, the
// mediation adapter names, and the foreground ping.

#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAMAdNetworkAdapterLookup.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVARequestSignalProvider.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVATemplates.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/Clock.h"

#include <cmath>

namespace ads {

namespace {

// The same name serves both ways: configurationDidUpdate writes the archive with
// DVASetSettingsObject, and createConfiguration reads it back through DVASettingsKey from user
// defaults.
constexpr std::string_view configurationArchiveName = "DVAApplicationConfiguration";
// Two hours, used when DVASettingsPositiveDouble finds no usable "dvas:app_settings_stale_time".
constexpr double defaultStaleTimeSeconds = 7200;
constexpr double defaultForegroundPingDelaySeconds = 10;

// A refresh timestamp may be stored as a date or as a plain number. Either way it becomes seconds,
// so it can be compared with the wall clock.
double secondsOf(const platform::Value& value)
{
    if (auto date = value.asDate())
        return date->secondsSince1970;
    return value.doubleValue();
}

// The foreground ping's delay: the setting read as text, then as a number; absent, negative or
// not a number gives the default.
double foregroundPingDelay()
{
    auto setting = DVASettingsObject("foreground_ping_delay");
    if (!setting)
        return defaultForegroundPingDelaySeconds;
    // Example: "2.5" gives a 2.5 second delay. "-1", an infinity or NaN gives the 10 second
    // default.
    double delay = platform::Value(setting->stringValue()).doubleValue();
    return std::isfinite(delay) && delay >= 0 ? delay : defaultForegroundPingDelaySeconds;
}

} // namespace

// Restores the archived settings. A missing archive, a value that is not data, or a failure to
// unarchive or decode falls through to a fresh configuration. Runs inside configuration()'s sync
// block on the ivar-lock queue.
std::shared_ptr<DVAConfiguration> DVAApplication::createConfiguration()
{
    std::shared_ptr<DVAConfiguration> configuration;
    if (auto archive = DVAUserDefaults().objectForKey(DVASettingsKey(configurationArchiveName));
        archive && archive->isData()) {
        if (auto coder = platform::KeyedUnarchiver::create(*archive->asData()); !coder.isError()) {
            if (auto decoded = DVAConfiguration::initWithCoder(*coder); !decoded.isError()) {
                configuration = decoded.releaseValue();
                // The restored values come from the archive, not from a refresh in this process,
                // so this flag is set back to false at server priority.
                configuration->setObjectForKeyPriority(false, "app_config_refreshed_since_app_start",
                                                       DVAConfiguration::kDVAServerPriority);
            }
        }
    }
    if (!configuration)
        configuration = DVAConfiguration::create();
    // The delegate is set on both paths, so every later update is archived and posted.
    // shared_from_this requires this instance to be owned by a shared_ptr; otherwise it throws
    // std::bad_weak_ptr.
    configuration->setDelegate(std::static_pointer_cast<DVAConfigurationDelegate>(shared_from_this()));
    return configuration;
}

std::shared_ptr<DVAConfiguration> DVAApplication::configuration()
{
    std::shared_ptr<DVAConfiguration> configuration;
    // Fast path: only a read under the lock. The configuration is created in the second block.
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        configuration = m_configuration;
    });
    if (configuration)
        return configuration;
    // Made once, by a task that reads the settings and may call out: on the queue's own thread.
    m_ivarLockQueue->sync([&] {
        ON_QUEUE(*m_ivarLockQueue);
        // Checked again because another caller may have created it between the two blocks. Without
        // this check, two configurations could exist and one would be lost.
        if (!m_configuration)
            m_configuration = createConfiguration();
        configuration = m_configuration;
    });
    return configuration;
}

void DVAApplication::configurationDidUpdate(DVAConfiguration& configuration)
{
    // Every update is archived. If archiving fails, nothing is stored, but the notification is
    // still posted with the configuration as its object.
    platform::KeyedArchiver archiver;
    configuration.encodeWithCoder(archiver);
    if (auto data = archiver.archivedData(); !data.isError())
        DVASetSettingsObject(configurationArchiveName, *data);
    platform::NotificationCenter::defaultCenter().post(kDVAApplicationConfigurationChangedNotification,
                                                       &configuration);
}

void DVAApplication::loadServerSideConfigurationForPublisherApplicationID(std::string identifier)
{
    // The app_id is set before the refresh so the script, which is built later, can send it.
    configuration()->setObjectForKeyPriority(identifier, "app_id", DVAConfiguration::kDVAPublisherPriority);
    // The publisher flag is queued before refreshServerSideConfiguration queues its own flag.
    // javaScriptForRequestingServerSideConfiguration consumes both flags together.
    m_ivarLockQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_ivarLockQueue);
        self->m_isConfigurationUpdatePublisherInitiated = true;
    });
    refreshServerSideConfiguration();
}

void DVAApplication::loadServerSideConfigurationIfNeeded()
{
    auto lastRefresh = configuration()->objectForKeyedSubscript("app_config_last_refresh_timestamp");
    double staleTime = DVASettingsPositiveDouble("dvas:app_settings_stale_time", defaultStaleTimeSeconds);
    double now = platform::Clock::current().wallTimeSeconds();
    // Example: last refresh at 1000, now 8200, stale time 7200. Since 7200 ≥ 7200, it refreshes.
    // If the clock has moved backwards, the difference is negative and no refresh happens.
    if (!lastRefresh || now - secondsOf(*lastRefresh) >= staleTime)
        refreshServerSideConfiguration();
}

void DVAApplication::refreshServerSideConfiguration()
{
    // The pending flag is set even when no command runner is registered. A later refresh that
    // reaches a runner still finds it set.
    m_ivarLockQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_ivarLockQueue);
        self->m_needsConfigurationUpdate = true;
    });
    auto controller = DVARegisteredSDKCoreCommandRunner();
    if (!controller)
        return;
    // The script is built only when the runner is ready, so it reflects the flags and settings at
    // that time. A destroyed application yields no script.
    controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [weakSelf = weak_from_this()](const std::string&) -> std::optional<std::string> {
            auto self = weakSelf.lock();
            if (!self)
                return std::nullopt;
            return self->javaScriptForRequestingServerSideConfiguration();
        },
        nullptr);
}

std::optional<std::string> DVAApplication::javaScriptForRequestingServerSideConfiguration()
{
    bool needsUpdate = false;
    bool isPublisherInitiated = false;
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        // std::exchange clears both flags in one step, so one request yields at most one script.
        // They are cleared even when the lookup below returns nothing, which drops that request
        // until the next refresh.
        needsUpdate = std::exchange(m_needsConfigurationUpdate, false);
        isPublisherInitiated = std::exchange(m_isConfigurationUpdatePublisherInitiated, false);
    });
    if (!needsUpdate)
        return std::nullopt;
    auto settings = configuration();
    platform::Dictionary request;
    // An app_id is preferred. Without one, the last requested ad unit is sent under "ad_unit_id".
    // With neither, nothing is requested.
    if (auto applicationID = settings->objectForKeyedSubscript("app_id"))
        request.set("app_id", *applicationID);
    else if (auto adUnitID = settings->objectForKeyedSubscript("last_requested_ad_unit_id"))
        request.set("ad_unit_id", *adUnitID);
    else
        return std::nullopt;
    request.set("pn", m_mainBundleIdentifier);
    if (isPublisherInitiated)
        request.set("is_init", true);
    auto json = DVAJSONStringFromObject(request, platform::JsonStyle::Compact);
    if (json.isError())
        return std::nullopt;
    // The JSON text is a script literal (U+2028 and U+2029 escaped), never spliced text.
    return "setTimeout(function(){ZEVA_fetchAppSettings(" + *json + ");}, 1);";
}

std::vector<std::string> DVAApplication::availableAdapterNames() const
{
    std::vector<std::string> names;
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        // The caller gets a copy taken under the lock and never sees the stored vector itself.
        names = m_availableAdapterNames;
    });
    return names;
}

void DVAApplication::setAvailableAdapterNames(std::vector<std::string> names)
{
    m_ivarLockQueue->asyncAccess([self = shared_from_this(), names = std::move(names)]() mutable {
        ON_QUEUE(*self->m_ivarLockQueue);
        self->m_availableAdapterNames = std::move(names);
    });
}

void DVAApplication::updateAvailableAdapterNamesWithPotentialAdapterNames(
    const std::vector<std::string>& names)
{
    // These four names are always offered to the lookup. The std::set merges duplicates and sorts
    // the names, so the stored list is in lexicographic order.
    std::set<std::string> candidates{"DVAMAdapterDoruvaZuZidAds", "DVAMAdapterCustomEvents",
                                     "DVAMAdapterHTML", "DVAMAdURLAdapter"};
    candidates.insert(names.begin(), names.end());
    auto lookup = DVARegisteredMAdNetworkAdapterLookup();
    // With no lookup registered, an empty list replaces the previous names.
    std::set<std::string> available =
        lookup ? lookup->availableAdapterNamesInSet(candidates) : std::set<std::string>{};
    setAvailableAdapterNames(std::vector<std::string>(available.begin(), available.end()));
}

void DVAApplication::sendForegroundPing()
{
    // Off unless the "foreground_ping_enabled" setting turns it on.
    if (!DVASettingsBool("foreground_ping_enabled", false))
        return;
    // The monotonic start time lets the delayed task report when this call happened. For example,
    // firing 10 s later at wall time 1000010 gives ts 1000000.
    uint64_t enteredAt = DVAMonotonicMilliseconds();
    // Seconds are rounded to whole milliseconds, so 2.5 becomes 2500 ms.
    auto delay = std::chrono::milliseconds(static_cast<int64_t>(std::llround(foregroundPingDelay() * 1000)));
    // Only the bundle identifier and the start time are captured, not the application. The URL
    // template is read when the ping fires, not now.
    platform::DispatchQueue::main().asyncAfter(delay, [bundleIdentifier = m_mainBundleIdentifier, enteredAt] {
        auto urlTemplate = DVASettingsObject("foreground_ping_url");
        if (!urlTemplate || !urlTemplate->isString())
            return;
        double elapsedSeconds = static_cast<double>(DVAMonotonicMilliseconds() - enteredAt) / 1000.0;
        auto timestamp = static_cast<int64_t>(platform::Clock::current().wallTimeSeconds() - elapsedSeconds);

        auto& device = DVADevice::sharedInstance();
        platform::Dictionary parameters{
            {"ts", std::to_string(timestamp)},
            {"lat", device.limitAdTrackingString()},
            {"id", "wfocus"},
            {"app", "1"},
            {"package_name", bundleIdentifier},
        };
        // No advertising identifier leaves the device while tracking is limited, nor ever in clear text.
        bool overTLS = platform::lowercased(urlTemplate->asString()->substr(0, 6)) == "https:";
        if (!device.limitAdTracking() && overTLS)
            parameters.set("rdid", device.rawDeviceIdentifier());
        if (auto provider = DVARegisteredRequestSignalProvider()) {
            if (auto signal = provider->requestSignalDictionary()) {
                // Signal entries are set after the base parameters, so a signal with the same name
                // replaces the base value.
                for (const auto& [name, value] : *signal)
                    parameters.set(name, value);
            }
        }
        // The template comes from a server: every value goes in escaped, so none can add query
        // parameters or change the URL's shape.
        platform::Dictionary escaped;
        for (const auto& [name, value] : parameters)
            escaped.set(name, DVAPercentEscapedString(value.stringValue()));
        std::string text = *urlTemplate->asString();
        DVASubstituteTemplatePlaceholders(text, escaped);
        auto url = platform::URL::parse(text);
        // The filled template must parse and must be an http or https URL.
        if (url.isError() || !DVAURLIsHTTPOrHTTPS(*url))
            return;
        // The retry URL is the same URL with retry=1 added. If appending fails, or no pinger is
        // registered, nothing is sent.
        auto retryURL = DVAURLByAppendingQueryParameters(*url, {{"retry", "1"}});
        auto pinger = DVARegisteredPinger();
        if (!pinger || !retryURL)
            return;
        pinger->pingWithRetryGroupKeyURLRetryURLString("doruva_fp", *url, retryURL->absoluteString());
    });
}

} // namespace ads
