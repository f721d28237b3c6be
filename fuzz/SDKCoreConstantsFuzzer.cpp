// Fuzzes the SDK-core constants as the page delivers them: the query of a "loadSdkConstants" dmsg
// message. Whatever the page sends, the SDK's own state is never written, the converted settings have
// the form their readers expect, a name-spaced key exists only under a safe prefix, and the
// controller's live settings are positive, finite numbers.

#include "ads/core/DVASDKCoreConstants.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASettings.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzNotification.h"
#include "platform/foundation/UserDefaults.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

bool isArrayOfStrings(const platform::Value& value)
{
    if (!value.isArray())
        return false;
    for (const auto& element : *value.asArray()) {
        if (!element.isString())
            return false;
    }
    return true;
}

bool isDictionaryOfStrings(const platform::Value& value)
{
    if (!value.isDictionary() || value.asDictionary()->isEmpty())
        return false;
    for (const auto& [key, element] : *value.asDictionary()) {
        if (!element.isString())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The persistent booleans are marker files: they go to a folder of this run's own, gone at its end.
    static const auto folder =
        std::filesystem::temp_directory_path() / ("fuzz-constants-" + std::to_string(::getpid()));
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string query(reinterpret_cast<const char*>(data), size);
    auto notification = fuzzNotificationFromURLText("dmsg://sdk-core/loadSdkConstants?" + query);
    if (!notification)
        return 0;
    const auto& constants = notification->parameters();

    static auto application = ads::DVAApplication::create();
    platform::UserDefaults settings{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&settings);
    settings.setObjectForKey(platform::Array{"kept"}, ads::DVASettingsKey("retry_group_keys"));
    settings.setObjectForKey(platform::Dictionary{{"version", 1}}, ads::DVASettingsKey("sdk_core_state"));

    auto live = ads::DVAStoreSDKCoreConstants(constants, *application);

    FUZZ_CHECK(settings.objectForKey(ads::DVASettingsKey("retry_group_keys")) ==
               platform::Value(platform::Array{"kept"}));
    FUZZ_CHECK(settings.objectForKey(ads::DVASettingsKey("sdk_core_state")) ==
               platform::Value(platform::Dictionary{{"version", 1}}));
    for (auto name :
         {"dvas:interstitial_ad_pool:schema", "dvas:banner_ad_pool:schema", "dvas:sai:click_ping_schema"}) {
        auto stored = ads::DVASettingsObject(name);
        FUZZ_CHECK(!stored || isArrayOfStrings(*stored));
    }
    for (auto name : {"clickthrough_confirm_schemes", "banner_wv_config", "sdk_core_wv_config"}) {
        auto stored = ads::DVASettingsObject(name);
        FUZZ_CHECK(!stored || isDictionaryOfStrings(*stored));
    }
    if (const auto* prefix = constants.get("ns_prefix")) {
        const std::string& text = *prefix->asString();
        bool written = settings.objectForKey(text + "efs") || settings.objectForKey(text + "dns_domain_set");
        FUZZ_CHECK(!written || text.find('/') == std::string::npos);
        if (auto domains = settings.objectForKey(text + "dns_domain_set"))
            FUZZ_CHECK(isArrayOfStrings(*domains));
    }
    FUZZ_CHECK(std::isfinite(live.completionTimeout) && live.completionTimeout > 0);
    FUZZ_CHECK(!live.viewabilitySamplingInterval ||
               (std::isfinite(*live.viewabilitySamplingInterval) && *live.viewabilitySamplingInterval > 0));
    FUZZ_CHECK(!live.viewabilityUnloadCacheSize || *live.viewabilityUnloadCacheSize > 0);
    ads::DVASetUserDefaultsForTesting(nullptr);
    return 0;
}
