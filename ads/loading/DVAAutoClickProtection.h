#pragma once

// An ad's protection against navigations the user did not make: whether it is on, and where a blocked
// navigation is reported (URL templates from the ad server, else a script notification to the SDK-core
// page). Made from the ad server's settings; reports go through the registered ad tracking. Main thread
// only.

#include "platform/foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ads {

// Caps on what the server's settings may make the protection keep.
inline constexpr std::size_t kDVAAutoClickProtectionMaxTemplates = 20;
inline constexpr std::size_t kDVAAutoClickProtectionMaxTemplateLength = 4096;

class DVAAutoClickProtection {
public:
    explicit DVAAutoClickProtection(bool enabled) : m_enabled(enabled) {}
    // "enable_protection" (a boolean or number; anything else reads as off) and "reporting_urls"
    // (strings; other entries are dropped).
    static DVAAutoClickProtection initWithDictionary(const platform::Dictionary& dictionary);

    bool enabled() const { return m_enabled; }
    // Nothing when the settings named none.
    const std::optional<std::vector<std::string>>& reportingURLTemplates() const
    {
        return m_reportingURLTemplates;
    }

    void reportSpamOpenActionWithAdDebugDialogStringNavigationURLString(
        const std::optional<std::string>& debugDialog, const std::optional<std::string>& navigationURL);
    // Each template with every "{NAVIGATION_URL}" replaced by the escaped URL, pinged once; a result
    // that is not a web URL is not pinged.
    void reportSpamOpenActionWithNavigationURLString(const std::string& navigationURL);

private:
    bool m_enabled{false};
    std::optional<std::vector<std::string>> m_reportingURLTemplates;
};

} // namespace ads
