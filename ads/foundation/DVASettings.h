#pragma once

// The SDK's tunables: one user-defaults entry per setting under "/doruva/ads/", written when the
// SDK-core script delivers its constants, read where they are used with the caller's default.
// Numbers that size timers or counts come from a server, so their readers clamp them. Any thread.

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ads {

inline constexpr std::string_view kDVASettingsKeyPrefix = "/doruva/ads/";
// Posted on the main thread once the SDK-core script's constants are written to the settings.
inline constexpr const char* kDVASDKCoreDidUpdateConstantsNotification = "DVASDKCoreDidUpdateConstants";

// The user defaults the SDK keeps its state in: the standard ones, or a test's store.
platform::UserDefaults& DVAUserDefaults();
// Tests pass an in-memory store, and null to go back to the standard one; the store that was there
// comes back. Tests hold a DVAScopedSettings rather than calling this themselves.
platform::UserDefaults* DVASetUserDefaultsForTesting(platform::UserDefaults* userDefaults);

std::string DVASettingsKey(std::string_view name);
std::optional<platform::Value> DVASettingsObject(std::string_view name);
bool DVASettingsBool(std::string_view name, bool defaultValue);
int64_t DVASettingsInteger(std::string_view name, int64_t defaultValue);
double DVASettingsDouble(std::string_view name, double defaultValue);
// For intervals and sizes: an absent, non-numeric, non-finite, zero or negative value gives the default.
double DVASettingsPositiveDouble(std::string_view name, double defaultValue);
int64_t DVASettingsPositiveInteger(std::string_view name, int64_t defaultValue);

void DVASetSettingsObject(std::string_view name, const platform::Value& value);
void DVARemoveSettingsObject(std::string_view name);

} // namespace ads
