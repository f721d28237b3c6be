#pragma once

// The store of the SDK's user defaults while a test runs: settings a test sets live only as long as
// this object. It brings a store of its own, in memory, or installs the test's (one saved to a file,
// say), which must outlive it. As it goes, the store that was there before comes back; the outermost
// guard also resets the device's test overrides. Its own store is never freed: a task still running
// on one of the SDK's queues may be in a call on it. Test support (ads_foundation_testsupport); main
// thread only.

#include "ads/foundation/DVASettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace ads {

class DVAScopedSettings {
public:
    DVAScopedSettings()
        : m_ownUserDefaults(std::make_unique<platform::UserDefaults>(std::filesystem::path())),
          m_userDefaults(*m_ownUserDefaults), m_previous(DVASetUserDefaultsForTesting(&m_userDefaults))
    {
    }
    explicit DVAScopedSettings(platform::UserDefaults& userDefaults)
        : m_userDefaults(userDefaults), m_previous(DVASetUserDefaultsForTesting(&m_userDefaults))
    {
    }
    ~DVAScopedSettings()
    {
        DVASetUserDefaultsForTesting(m_previous);
        if (!m_previous)
            platform::Device::current().resetForTesting();
        if (m_ownUserDefaults)
            retiredUserDefaults().push_back(std::move(m_ownUserDefaults));
    }
    DVAScopedSettings(const DVAScopedSettings&) = delete;
    DVAScopedSettings& operator=(const DVAScopedSettings&) = delete;

    void set(std::string_view name, const platform::Value& value) { DVASetSettingsObject(name, value); }
    platform::UserDefaults& userDefaults() { return m_userDefaults; }

private:
    static std::vector<std::unique_ptr<platform::UserDefaults>>& retiredUserDefaults()
    {
        static auto* stores = new std::vector<std::unique_ptr<platform::UserDefaults>>;
        return *stores;
    }

    std::unique_ptr<platform::UserDefaults> m_ownUserDefaults;
    platform::UserDefaults& m_userDefaults;
    platform::UserDefaults* const m_previous;
};

} // namespace ads
