#pragma once

// ScopedEnvironment: for tests only (platform_foundation_testsupport). Sets (or, given nothing, unsets)
// environment variables for one scope and restores the earlier values when the scope ends. Not thread-safe,
// like the environment.

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace platform {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<std::string, std::optional<std::string>>> values)
    {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
            apply(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        for (auto& [name, value] : m_saved)
            apply(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void apply(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace platform
