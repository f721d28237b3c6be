/*
 * Reads and writes the SDK's settings, each under its name prefixed with kDVASettingsKeyPrefix, in
 * whatever store DVAUserDefaults returns: a test's store when one is installed, otherwise the
 * standard one. Every typed reader returns the caller's default for an absent entry. The positive
 * readers also reject values that are neither numbers nor strings, and values not above zero.
 */
#include "ads/foundation/DVASettings.h"

#include <atomic>
#include <cmath>

namespace ads {

namespace {

// Atomic so that a settings call on any thread can read it while a test swaps the store. Null
// means the standard store.
std::atomic<platform::UserDefaults*> s_testUserDefaults{nullptr};

} // namespace

platform::UserDefaults& DVAUserDefaults()
{
    if (auto* userDefaults = s_testUserDefaults.load())
        return *userDefaults;
    return platform::UserDefaults::standard();
}

platform::UserDefaults* DVASetUserDefaultsForTesting(platform::UserDefaults* userDefaults)
{
    // Returns the store that was installed, which the caller puts back later.
    return s_testUserDefaults.exchange(userDefaults);
}

std::string DVASettingsKey(std::string_view name)
{
    // For the name "interval", the key is "/doruva/ads/interval".
    std::string key(kDVASettingsKeyPrefix);
    key.append(name);
    return key;
}

std::optional<platform::Value> DVASettingsObject(std::string_view name)
{
    return DVAUserDefaults().objectForKey(DVASettingsKey(name));
}

bool DVASettingsBool(std::string_view name, bool defaultValue)
{
    auto value = DVASettingsObject(name);
    return value ? value->boolValue() : defaultValue;
}

int64_t DVASettingsInteger(std::string_view name, int64_t defaultValue)
{
    auto value = DVASettingsObject(name);
    return value ? value->integerValue() : defaultValue;
}

double DVASettingsDouble(std::string_view name, double defaultValue)
{
    auto value = DVASettingsObject(name);
    return value ? value->doubleValue() : defaultValue;
}

double DVASettingsPositiveDouble(std::string_view name, double defaultValue)
{
    auto value = DVASettingsObject(name);
    // Only numbers and strings are converted. Any other kind of value gives the default.
    if (!value || !(value->isNumber() || value->isString()))
        return defaultValue;
    double number = value->doubleValue();
    // NaN fails both checks, so NaN, infinity, 0 and -3 all give the default, while 2.5 is
    // returned as it is.
    return std::isfinite(number) && number > 0 ? number : defaultValue;
}

int64_t DVASettingsPositiveInteger(std::string_view name, int64_t defaultValue)
{
    auto value = DVASettingsObject(name);
    if (!value || !(value->isNumber() || value->isString()))
        return defaultValue;
    // Zero and negative results give the default.
    int64_t number = value->integerValue();
    return number > 0 ? number : defaultValue;
}

void DVASetSettingsObject(std::string_view name, const platform::Value& value)
{
    // The store is looked up on each call, so a write made after a test's store is swapped out
    // reaches the store that replaced it.
    DVAUserDefaults().setObjectForKey(value, DVASettingsKey(name));
}

void DVARemoveSettingsObject(std::string_view name)
{
    DVAUserDefaults().removeObjectForKey(DVASettingsKey(name));
}

} // namespace ads
