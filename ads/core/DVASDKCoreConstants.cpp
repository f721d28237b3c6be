/*
 * Applies the constants dictionary that the SDK-core page delivers. Each known name goes into the
 * settings store, user defaults or a shared service. Plain names are copied as non-empty text,
 * while special names are first parsed as JSON string maps, comma lists, experiment IDs or the
 * logbook configuration. DVAStoreSDKCoreConstants is the one entry point and runs on the main
 * thread. It refreshes character sets, adapter names and the logbook, posts the constants-updated
 * notification, and returns the few values the core reads live as DVASDKCoreLiveSettings.
 */
#include "ads/core/DVASDKCoreConstants.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVAResourceCollectionSwitch.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVACharacterSets.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALocationService.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAShim.h"
#include "ads/telemetry/DVALogbook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ads {

namespace {

// Names copied verbatim as text by DVAStoreSDKCoreConstants; listing more names than the declared
// size is a compile error.
constexpr std::array<std::string_view, 137> plainConstantNames{
    "crash_reporting_symbols",
    "dvas:store:cmp",
    "dvas:mraid:unload",
    "dva:mraid:version",
    "dva:webview:inject_scripts",
    "dvas:sai:enabled",
    "dvas:sai:click_navigation_enabled",
    "dvas:sai:interstitial_screen_enabled",
    "dvas:sai:using_macro:enabled",
    "dvas:sai:enable_ad_reward_event",
    "dvas:version_number_format_type",
    "bad_ad_report_path",
    "native_express_callback_delay",
    "use_cancelled_url_error",
    "as_domains",
    "native_ad_support_url",
    "native_ad_video_support_url",
    "banner_prevent_autoplay",
    "ad_key_parent_view_count",
    "foreground_ping_enabled",
    "foreground_ping_delay",
    "foreground_ping_url",
    "volume_view",
    "bg_reload_enabled",
    "native-indiscriminate-recognition",
    "second_interstitial_click_disabled",
    "prefetch_enabled",
    "deeplinkplus_enabled",
    "strict_universal_links_option_name",
    "enable_refresh_dmsg_protection",
    "show_landing_page_in_custom_browser",
    "dvas:app_settings_stale_time",
    "dvas:rbv_cld_early_set_up",
    "dvas:idfa_lat_in_adrequest:enabled",
    "dvas:rdiim_signal",
    "dvas:rendered_content_check:enabled",
    "handle_iframe_navigation",
    "dvas:mediating_slot_check:enabled",
    "dvas:custom_close_blocking:enabled",
    "omid_enabled",
    "dvas:close_button:scale",
    "dva:interstitial:close_button_padding_dip",
    "dvas:x_seconds_rewarded:enable",
    "dvas:wiggle_debug_gesture:enable",
    "dvas:minimum_press_duration:enable",
    "dvas:maximum_axis_threshold:enable",
    "dvas:maximum_press_interval:enable",
    "dvas:realTestRequest:enabled",
    "dvas:webviewTestAdLabel:enabled",
    "dvas:nativeTestAdLabel:enabled",
    "default_ad_network_timeout",
    "default_final_ad_network_timeout",
    "wv_class",
    "wk_initialization_load",
    "wk_iframe_load",
    "dvas:sdk_core_wv_experiment:fraction",
    "dvas:sdk_core_wv_experiment:control",
    "dvas:sdk_core_wv_experiment:experiment",
    "wv_viewport_script",
    "wv_content_size_delay",
    "enable_http_web_view_pings",
    "enable_non_persistent_store",
    "ad_view_placeholder_window",
    "suppress_incremental_rendering",
    "wk_touch_callout_script",
    "enable_size_adjustment",
    "enable_dmsg_script_handler",
    "enable_sync_dmsg",
    "enable_wv_resize_script",
    "resign_active_hide",
    "allow_hide_on_click",
    "url_time_to_live",
    "maximum_retry_url_count",
    "ping_interval",
    "dvas:iap_enable_auto",
    "dvas:iap_equiv_classes",
    "iap_report_format",
    "iap_retry_suffix",
    "content_age_weight",
    "content_length_weight",
    "space_delimited_unicode_range",
    "minimum_paragraph_length",
    "maximum_shingle_count",
    "content_queue_maximum_capacity",
    "shingle_length",
    "traversal_interval",
    "character_delimited_unicode_range",
    "csi_request_batch_size",
    "csi_reporting_probability",
    "csi_reporting_interval",
    "csi_reporting_url",
    "dvas:interstitial_ad_pool:enabled",
    "dvas:interstitial_ad_pool:max_pools",
    "dvas:interstitial_ad_pool:max_pool_depth",
    "dvas:interstitial_ad_pool:time_limit_sec",
    "dvas:interstitial_ad_pool:refill_policy",
    "dvas:interstitial_ad_pool:ad_unit_exclusions",
    "sb_render_delay",
    "sb_response",
    "vc_so_app_orient",
    "application_supports_split_screen",
    "enable_in_app_preview",
    "in_app_preview_status_url",
    "debug_device_linking_url",
    "enable_debug_signals",
    "debug_signal_status_url",
    "debug_signal_data_url",
    "opengl_external_pitch_multiplier",
    "opengl_external_roll_mulitiplier",
    "vd_out_empty_time_threshold",
    "dva:network_logger:allowed",
    "dva:network_logger:excluded_headers",
    "dva:network_logger:max_line_length",
    "dva:network_logger:initial_message",
    "dva:network_logger:final_message",
    "dva:network_logger:prefix",
    "js_should_run_in_default_run_loop_mode",
    "dvas:native_video_load_timeout",
    "dvas:js_async_delay_time",
    "dva:media_view_scrollview_disable",
    "dva:delay_page_close_timeout",
    "dvas:video_playback_optimization_disabled",
    "dvas:player_to_video_manager_reporting_disabled",
    "dvas:video_configuration",
    "dvas:dcache_should_use_advance_video_control",
    "dvas:pub_unm_aud_cat_ctrl_enabled",
    "dvas:video_max_loaded_player",
    "dvas:impression_optimization_enabled",
    "dvas:banner_ad_pool:max_pools",
    "dvas:banner_ad_pool:max_queues",
    "dva:native_ad_statistics_max_count",
    "dvas:sdk_core_constants:caps",
    "dva:rbv_max_bg_tm_not_dismis_ms",
    "dva:disable_unused_macro_expansion",
    "dvas:native:custom_one_point_five_click:enable",
    "dvas:unified_native_ad:enable",
    "dvas:hidden_placeholder_window:enabled",
};

// Names that DVAStoreSDKCoreConstants parses with their own rules instead of copying as text; this
// list is only exposed through DVASDKCoreSpecialConstantNames and is not read by the storing code.
constexpr std::array<std::string_view, 18> specialConstantNames{
    "clickthrough_confirm_schemes",
    "dvas:interstitial_ad_pool:schema",
    "dvas:interstitial_ad_pool:field_names",
    "dvas:interstitial_ad_pool:allowed_schema_patterns",
    "experiment_id_string",
    "dvas:logbook_config",
    "dvas:sai:impression_ping_schema",
    "dvas:sai:click_ping_schema",
    "dvas:safariviewcontroller_supported_schemes",
    "banner_wv_config",
    "interstitial_wv_config",
    "afs_wv_config",
    "native_preprocess_wv_config",
    "native_overlay_wv_config",
    "native_media_wv_config",
    "sdk_core_wv_config",
    "logbook_wv_config",
    "dvas:banner_ad_pool:schema",
};

// A constant's text when it has any.
std::optional<std::string> nonEmptyText(const platform::Dictionary& constants, std::string_view name)
{
    const auto* value = constants.get(name);
    if (!value)
        return std::nullopt;
    auto text = value->stringValue();
    // Absent and empty are treated alike, so no caller ever stores an empty string through this
    // helper.
    if (text.empty())
        return std::nullopt;
    return text;
}

// A JSON object's string-to-string entries; nothing when none is left or it is not an object.
std::optional<platform::Dictionary> stringDictionary(const platform::Dictionary& constants,
                                                     std::string_view name)
{
    auto decoded = dva_decodedJSONObject(constants.valueForKey(name).stringValue());
    // Text that does not decode, or that decodes to anything other than an object, gives nothing.
    if (decoded.isError() || !decoded->isDictionary())
        return std::nullopt;
    platform::Dictionary strings;
    // Non-string entries are dropped, e.g. {"a":"x","b":2} keeps only "a"; if nothing is left, the
    // constant counts as absent.
    for (const auto& [key, value] : *decoded->asDictionary()) {
        if (value.isString())
            strings.set(key, value);
    }
    if (strings.isEmpty())
        return std::nullopt;
    return strings;
}

void storeStringDictionary(const platform::Dictionary& constants, std::string_view name)
{
    // Unlike the comma lists, a missing or unusable map leaves the previous setting in place
    // rather than removing it.
    if (auto strings = stringDictionary(constants, name))
        DVASetSettingsObject(name, *strings);
}

platform::Array split(std::string_view text, char separator)
{
    platform::Array parts;
    while (true) {
        std::size_t at = text.find(separator);
        // Each part is appended before the end is checked, so there is always at least one
        // element: "" gives [""], and "a,,b" gives ["a","","b"].
        parts.emplace_back(std::string(text.substr(0, at)));
        if (at == std::string_view::npos)
            return parts;
        // Skips the separator itself; at + 1 is at most the size, so remove_prefix stays in range.
        text.remove_prefix(at + 1);
    }
}

// A comma-separated list becomes an array; an absent constant removes the setting.
void storeCommaSeparatedList(const platform::Dictionary& constants, std::string_view name)
{
    const auto* value = constants.get(name);
    if (!value) {
        DVARemoveSettingsObject(name);
        return;
    }
    // Present but empty text stores [""], not an empty array, because split always yields one
    // part.
    DVASetSettingsObject(name, split(value->stringValue(), ','));
}

// A positive, finite number from a number or its text.
std::optional<double> positiveNumber(const platform::Value* value)
{
    // Booleans, arrays, dictionaries and null are refused outright.
    if (!value || !(value->isNumber() || value->isString()))
        return std::nullopt;
    if (value->isString()) {
        // Text that is not a number (or has more after it) is not a number.
        const std::string& text = *value->asString();
        char* end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        // strtod must consume the whole string: "12abc" stops early and is refused, "1e3" gives
        // 1000, and "inf" or "nan" parse but fail isfinite. strtod itself skips leading
        // whitespace, so " 5" is accepted.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(number) || number <= 0)
            return std::nullopt;
        return number;
    }
    double number = value->doubleValue();
    // Zero and negatives fail the same test, so a delivered 0 behaves like no value.
    if (!std::isfinite(number) || number <= 0)
        return std::nullopt;
    return number;
}

// Letters, digits and "_-.:": a key part the page chooses can name no key of the SDK's own
// ("/doruva/ads/...") nor carry control or path characters.
bool isSafeKeyPart(std::string_view text)
{
    // The 64-character cap bounds the length of every user-defaults key built from the prefix.
    constexpr std::size_t maximumLength = 64;
    if (text.empty() || text.size() > maximumLength)
        return false;
    return std::all_of(text.begin(), text.end(), [](char character) {
        // The cast to unsigned char keeps isalnum's argument in range for bytes above 127. Any
        // other character, such as '/', a space or a control byte, refuses the whole part.
        return std::isalnum(static_cast<unsigned char>(character)) || character == '_' || character == '-' ||
               character == '.' || character == ':';
    });
}

void storeExperimentIDs(const platform::Dictionary& constants,
                        const std::optional<std::string>& SDKCoreWebViewExperimentID)
{
    // Removed first so that a delivery carrying no IDs clears the previous string instead of
    // leaving a stale one.
    DVARemoveSettingsObject("experiment_id_string");
    // An explicit experiment_id_string wins outright, even when it is empty: then the setting
    // stays removed and no other IDs are gathered.
    if (constants.contains("experiment_id_string")) {
        if (auto text = nonEmptyText(constants, "experiment_id_string"))
            DVASetSettingsObject("experiment_id_string", *text);
        return;
    }
    std::string joined;
    auto append = [&joined](const std::string& experimentID) {
        if (!joined.empty())
            joined += ",";
        joined += experimentID;
    };
    for (const auto& [name, value] : constants) {
        // Otherwise every string constant whose name ends in "experiment_id" is joined in the
        // dictionary's iteration order, e.g. "1" and "2" give "1,2".
        if (name.ends_with("experiment_id") && value.isString())
            append(*value.asString());
    }
    // The web-view experiment ID is appended last, after the page's own IDs.
    if (SDKCoreWebViewExperimentID)
        append(*SDKCoreWebViewExperimentID);
    // Nothing gathered means the setting stays removed from the step above.
    if (!joined.empty())
        DVASetSettingsObject("experiment_id_string", joined);
}

void storeLogbookConfiguration(const platform::Dictionary& constants)
{
    const auto* value = constants.get("dvas:logbook_config");
    // Absence is the only way this setting is cleared.
    if (!value) {
        DVARemoveSettingsObject("dvas:logbook_config");
        return;
    }
    // Bad JSON leaves the last good configuration in place.
    if (auto decoded = dva_decodedJSONObject(value->stringValue()); !decoded.isError())
        DVASetSettingsObject("dvas:logbook_config", *decoded);
}

void storeNameSpacedConstants(const platform::Dictionary& constants)
{
    auto prefix = nonEmptyText(constants, "ns_prefix");
    // Without a non-empty "ns_prefix", neither "efs" nor "dns_domain_set" is stored.
    if (!prefix)
        return;
    if (!isSafeKeyPart(*prefix)) {
        DVALogWithLevel(1, "The SDK core's name-space prefix is refused: %@", {*prefix});
        return;
    }
    // These two keys are the page's own, outside the "/doruva/ads/" family.
    if (auto efs = nonEmptyText(constants, "efs"))
        DVAUserDefaults().setObjectForKey(*efs, *prefix + "efs");
    auto domains = dva_decodedJSONObject(constants.valueForKey("dns_domain_set").stringValue());
    // A bad or non-array domain set stops here, after efs has already been stored, and leaves the
    // earlier domains as they were.
    if (domains.isError() || !domains->isArray())
        return;
    platform::Array names;
    for (const auto& domain : *domains->asArray()) {
        // Non-string entries are dropped; an array with none left still stores an empty array,
        // which overwrites the earlier domains.
        if (domain.isString())
            names.push_back(domain);
    }
    DVAUserDefaults().setObjectForKey(names, *prefix + "dns_domain_set");
}

DVASDKCoreLiveSettings liveSettings(const platform::Dictionary& constants)
{
    DVASDKCoreLiveSettings live;
    // Values below 1 are refused, and the rest are capped at 1000 and then truncated: "12.7"
    // becomes 12 and "5000" becomes 1000. Otherwise the struct's default stays.
    if (auto size = positiveNumber(constants.get("viewability_unload_cache_size")); size && *size >= 1)
        live.viewabilityUnloadCacheSize = static_cast<uint64_t>(std::min(*size, 1000.0));
    live.useNewWebViewsForViewability =
        constants.valueForKey("use_new_web_views_for_viewability").boolValue();
    auto intervals = dva_decodedJSONObject(constants.valueForKey("refresh_intervals").stringValue());
    if (!intervals.isError() && intervals->isDictionary())
        live.viewabilitySamplingInterval =
            positiveNumber(intervals->asDictionary()->get("viewability_sampling_interval"));
    live.completionTimeout = positiveNumber(constants.get("dva:javascript_completion_timeout"))
                                 .value_or(kDVASDKCoreDefaultCompletionTimeout);
    return live;
}

// The page sends every constant as text; the adapter names come as a JSON array or as a
// comma-separated list.
std::vector<std::string> adapterNames(const platform::Value& value)
{
    std::vector<std::string> names;
    const auto* text = value.asString();
    // A value that is not text yields no names.
    if (!text)
        return names;
    // A JSON array takes precedence, and its empty and non-string items are skipped, e.g.
    // ["A","",3,"B"] gives A and B.
    if (auto decoded = dva_decodedJSONObject(*text); !decoded.isError() && decoded->asArray()) {
        for (const auto& name : *decoded->asArray()) {
            if (const auto* string = name.asString(); string && !string->empty())
                names.push_back(*string);
        }
        return names;
    }
    // Otherwise the text is split on commas and empty pieces are dropped, so "A,,B," gives A and
    // B. Nothing is trimmed, so "A, B" keeps " B".
    std::string_view rest = *text;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        if (!name.empty())
            names.emplace_back(name);
        // Setting rest to empty after the last piece ends the loop; comma + 1 is at most the size,
        // so substr stays in range.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return names;
}

} // namespace

std::span<const std::string_view> DVASDKCorePlainConstantNames()
{
    // The span views a namespace-scope array, so it stays valid for the program's life.
    return plainConstantNames;
}

std::span<const std::string_view> DVASDKCoreSpecialConstantNames()
{
    return specialConstantNames;
}

DVASDKCoreLiveSettings DVAStoreSDKCoreConstants(const platform::Dictionary& constants,
                                                DVAApplication& application,
                                                const std::optional<std::string>& SDKCoreWebViewExperimentID)
{
    MAIN_THREAD_ONLY();
    // The MRAID script addresses ("mraid_banner_path", ...) are not taken: pages get only the
    // implementations the SDK ships, and an address from the page would have every MRAID page load a
    // script from it.
    DVAMRAIDInterceptor::sharedInstance().setEnabled(
        constants.valueForKey("mraid_disable_redirect").stringValue() != "1");
    storeStringDictionary(constants, "clickthrough_confirm_schemes");
    storeCommaSeparatedList(constants, "dvas:interstitial_ad_pool:schema");
    DVALocationService::sharedInstance().setFeatureEnabled(
        constants.valueForKey("auto_collect_location").boolValue());
    storeStringDictionary(constants, "dvas:interstitial_ad_pool:field_names");
    storeStringDictionary(constants, "dvas:interstitial_ad_pool:allowed_schema_patterns");
    storeExperimentIDs(constants, SDKCoreWebViewExperimentID);
    storeLogbookConfiguration(constants);
    // A null or absent sb_greedy leaves the collections' current mode. With no switch registered,
    // the value is dropped.
    if (const auto* greedy = constants.get("sb_greedy"); greedy && !greedy->isNull()) {
        if (auto collections = DVARegisteredResourceCollectionSwitch())
            collections->setGreedyCollectionEnabled(greedy->boolValue());
    }
    DVABoolCacheSetValue("auto_init", constants.valueForKey("auto_init").boolValue());
    // Delivered in milliseconds, kept in seconds: the session test reads the stored number as seconds.
    if (auto milliseconds = positiveNumber(constants.get(kDVASessionTimeoutKey))) {
        // For example, 1800000 milliseconds is stored as 1800; a zero, negative or unparsable
        // value stores nothing and keeps the old timeout.
        DVAUserDefaults().setObjectForKey(*milliseconds / 1000.0, kDVASessionTimeoutKey);
        if (auto shim = DVARegisteredShim())
            shim->storeConfiguration(platform::Dictionary{{kDVASessionTimeoutKey, *milliseconds / 1000.0}});
    }
    // An absent or empty plain constant leaves its previously stored text; unlike the comma lists
    // below, it is never removed.
    for (auto name : plainConstantNames) {
        if (auto text = nonEmptyText(constants, name))
            DVASetSettingsObject(name, *text);
    }
    // These four lists are removed from the settings when the page omits them.
    for (auto name : {"dvas:sai:impression_ping_schema", "dvas:sai:click_ping_schema",
                      "dvas:safariviewcontroller_supported_schemes", "dvas:banner_ad_pool:schema"})
        storeCommaSeparatedList(constants, name);
    // Each web-view configuration keeps only its string entries, and an unusable one keeps the
    // previous configuration.
    for (auto name :
         {"banner_wv_config", "interstitial_wv_config", "afs_wv_config", "native_preprocess_wv_config",
          "native_overlay_wv_config", "native_media_wv_config", "sdk_core_wv_config", "logbook_wv_config"})
        storeStringDictionary(constants, name);
    storeNameSpacedConstants(constants);
    DVACharacterSets::sharedInstance().updateCharacterSets();
    application.updateAvailableAdapterNamesWithPotentialAdapterNames(
        adapterNames(constants.valueForKey("adapter_class_names")));
    // The event log's script may be named for the first time, or be available again after a failure.
    DVALogbook::sharedInstance()->updateIfNeeded();
    // Posted only after every write above, so a listener that reads the settings sees this
    // delivery's values.
    platform::NotificationCenter::defaultCenter().post(kDVASDKCoreDidUpdateConstantsNotification);
    // The live settings come from the same dictionary, are written nowhere here, and are returned
    // for the caller to apply.
    return liveSettings(constants);
}

} // namespace ads
