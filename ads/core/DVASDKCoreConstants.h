#pragma once

// Writes the SDK-core page's constants into the SDK's settings: each known plain constant is copied,
// when present and not empty, to "/doruva/ads/" + its name, where the rest of the SDK reads it with
// its own default; comma-separated lists become arrays, JSON objects become dictionaries of their
// string entries, the web view configurations and the event-log configuration are decoded. Only
// known names are written, so a page cannot overwrite the SDK's own state (the retry store, the
// archived configuration) through a constant of that name; the one page-chosen key part, "ns_prefix",
// is limited to letters, digits and "_-.:". The session timeout goes, in seconds, under its unprefixed
// key and to the shim; "auto_collect_location" switches the location feature; "auto_init" sets the
// persistent boolean; the character sets reread their ranges and the application filters the
// delivered adapter names. Posts "DVASDKCoreDidUpdateConstants". What the SDK-core controller takes
// live is returned.
//
// Main thread (the constants arrive there); the settings store itself is thread-safe.

#include "ads/foundation/DVASettings.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ads {

class DVAApplication;

inline constexpr const char* kDVASessionTimeoutKey = "dvas:app_activity_tracker:app_session_timeout_ms";
inline constexpr double kDVASDKCoreDefaultCompletionTimeout = 10.0;

// The constants the SDK-core controller applies to itself.
struct DVASDKCoreLiveSettings {
    // "viewability_unload_cache_size", when a positive integer.
    std::optional<uint64_t> viewabilityUnloadCacheSize;
    bool useNewWebViewsForViewability{false};
    // "viewability_sampling_interval" of "refresh_intervals", when a positive number.
    std::optional<double> viewabilitySamplingInterval;
    // "dva:javascript_completion_timeout" when a positive number, else the default.
    double completionTimeout{kDVASDKCoreDefaultCompletionTimeout};

    bool operator==(const DVASDKCoreLiveSettings&) const = default;
};

// The plain constants copied as they come.
std::span<const std::string_view> DVASDKCorePlainConstantNames();
// The constants that are converted before they are stored.
std::span<const std::string_view> DVASDKCoreSpecialConstantNames();

// `SDKCoreWebViewExperimentID`, the arm the SDK-core controller's web view experiment chose, joins the
// experiment IDs the constants name, unless they give the whole "experiment_id_string".
DVASDKCoreLiveSettings
DVAStoreSDKCoreConstants(const platform::Dictionary& constants, DVAApplication& application,
                         const std::optional<std::string>& SDKCoreWebViewExperimentID = std::nullopt);

} // namespace ads
