#pragma once

// Writes the SDK-core page's constants into the SDK's settings: each known plain constant is copied,
// when present and not empty, to "/doruva/ads/" + its name, where the rest of the SDK reads it with
// its own default. Only known names are written, so a page cannot overwrite the SDK's own state
// (the retry store, the archived configuration) through a constant of that name. The session
// timeout goes, in seconds, under its unprefixed key; "auto_collect_location" switches the location
// feature; "auto_init" sets the persistent boolean; the character sets reread their ranges and the
// application filters the delivered adapter names. Posts "DVASDKCoreDidUpdateConstants".
//
// Main thread (the constants arrive there); the settings store itself is thread-safe.

#include "platform/foundation/Value.h"

#include <span>
#include <string_view>

namespace ads {

class DVAApplication;

inline constexpr const char* kDVASDKCoreDidUpdateConstantsNotification = "DVASDKCoreDidUpdateConstants";
inline constexpr const char* kDVASessionTimeoutKey = "dvas:app_activity_tracker:app_session_timeout_ms";

// The plain constants copied as they come.
std::span<const std::string_view> DVASDKCorePlainConstantNames();

void DVAStoreSDKCoreConstants(const platform::Dictionary& constants, DVAApplication& application);

} // namespace ads
