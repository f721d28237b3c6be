#pragma once

// An in-memory store for the SDK's user defaults while a test runs: settings a test sets live only as
// long as this object, and the device's test overrides are reset with it. Test support
// (ads_core_testsupport); main thread only.

#include "ads/foundation/DVASettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

#include <filesystem>
#include <string_view>

namespace ads {

class DVAScopedSettings {
public:
    DVAScopedSettings() { DVASetUserDefaultsForTesting(&m_userDefaults); }
    ~DVAScopedSettings()
    {
        DVASetUserDefaultsForTesting(nullptr);
        platform::Device::current().resetForTesting();
    }
    DVAScopedSettings(const DVAScopedSettings&) = delete;
    DVAScopedSettings& operator=(const DVAScopedSettings&) = delete;

    void set(std::string_view name, const platform::Value& value) { DVASetSettingsObject(name, value); }

private:
    platform::UserDefaults m_userDefaults{std::filesystem::path()};
};

} // namespace ads
