#pragma once

// What a custom event is told about the ad request it serves: a frozen copy of the targeting its
// mediation entry's connector offers (location when it may be shared, keywords, test mode, gender,
// birthday) and the publisher's extras for the entry's custom-event label. A value; any thread.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAMediationAdRequest;

class DVACustomEventRequest {
public:
    explicit DVACustomEventRequest(const DVAMediationAdRequest& connector);

    bool userHasLocation() const { return m_userHasLocation; }
    bool isTesting() const { return m_isTesting; }
    double userLatitude() const { return m_userLatitude; }
    double userLongitude() const { return m_userLongitude; }
    double userLocationAccuracyInMeters() const { return m_userLocationAccuracyInMeters; }
    const std::optional<std::string>& userLocationDescription() const { return m_userLocationDescription; }
    const std::optional<std::vector<std::string>>& userKeywords() const { return m_userKeywords; }
    // The publisher's DVACustomEventExtras for the entry's label; nothing without them.
    const std::optional<platform::Dictionary>& additionalParameters() const { return m_additionalParameters; }
    int64_t userGender() const { return m_userGender; }
    const std::optional<platform::Date>& userBirthday() const { return m_userBirthday; }

private:
    bool m_userHasLocation;
    bool m_isTesting;
    double m_userLatitude;
    double m_userLongitude;
    double m_userLocationAccuracyInMeters;
    std::optional<std::string> m_userLocationDescription;
    std::optional<std::vector<std::string>> m_userKeywords;
    std::optional<platform::Dictionary> m_additionalParameters;
    int64_t m_userGender;
    std::optional<platform::Date> m_userBirthday;
};

} // namespace ads
