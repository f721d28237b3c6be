#pragma once

// SharedString: text that many holders keep without each copying it, such as a script of several
// kilobytes that every ad view's page is given. Copies share the one string, which never changes once
// made, so any thread may read it. Never null: a default one is empty.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class SharedString {
public:
    SharedString() : m_text(empty()) {}
    // Takes the text over; the caller moves it in to spare the one copy made here.
    SharedString(std::string text) : m_text(std::make_shared<const std::string>(std::move(text))) {}
    SharedString(const char* text) : SharedString(std::string(text)) {}

    const std::string& string() const { return *m_text; }
    operator const std::string&() const { return *m_text; }

    friend bool operator==(const SharedString& shared, std::string_view text)
    {
        return shared.string() == text;
    }

private:
    static const std::shared_ptr<const std::string>& empty()
    {
        static const auto s_empty = std::make_shared<const std::string>();
        return s_empty;
    }

    std::shared_ptr<const std::string> m_text;
};

} // namespace platform
