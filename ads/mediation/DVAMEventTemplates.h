#pragma once

// The SDK's own mediation tracking templates, used where a response gives none of its own: the click,
// impression and no-fill events of the ad server's event endpoint. The SDK's start-up names the ad
// server; without one there are no built-in templates and those events go only to the response's own
// URLs. Any thread.

#include <optional>
#include <string>

namespace ads {

class DVAMEventTemplates {
public:
    // The ad server's base URL ("https://host"), or nothing.
    static void setEventServer(std::optional<std::string> baseURL);
    static std::optional<std::string> eventServer();

    static std::optional<std::string> clickTemplate();
    static std::optional<std::string> impressionTemplate();
    static std::optional<std::string> noFillTemplate();
};

} // namespace ads
