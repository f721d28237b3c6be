#pragma once

// Error is the one error value of the system: a domain, a code, a readable description and a user-info
// dictionary (which also holds the description under "NSLocalizedDescription", where the phone OS keeps
// it). A plain copyable value; any thread may use it.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

namespace platform {

class Error {
public:
    static constexpr const char* localizedDescriptionKey = "NSLocalizedDescription";

    Error(std::string domain, std::int64_t code, std::string description, Dictionary userInfo = {});

    const std::string& domain() const { return m_domain; }
    std::int64_t code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }
    const Dictionary& userInfo() const { return m_userInfo; }

    // "domain code: description", for logs and test failures.
    std::string debugDescription() const;

    bool operator==(const Error&) const = default;

private:
    std::string m_domain;
    std::int64_t m_code{0};
    std::string m_description;
    Dictionary m_userInfo;
};

} // namespace platform
