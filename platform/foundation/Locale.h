#pragma once

// Locale: the user's language and region as the rest of the system asks for them, read from the POSIX
// environment (LC_ALL, then LC_MESSAGES, then LANG), plus the current time zone's name and the
// user's preferred languages. A C or POSIX locale, or none at all, reads as "en_US", the phone's
// factory setting. Value type; any thread may use it.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Locale {
public:
    // Parses a POSIX locale name ("zh_CN.UTF-8@pinyin") or an identifier ("zh-CN"); a name that
    // is not a plain language and region reads as "en_US".
    explicit Locale(std::string_view name);

    static Locale current();

    // "zh_CN": the language, and the region when there is one, joined by "_".
    const std::string& identifier() const { return m_identifier; }
    // Lower-case language code, "zh".
    const std::string& languageCode() const { return m_languageCode; }
    // Upper-case region code, "CN"; empty when the name gives none.
    const std::string& regionCode() const { return m_regionCode; }

    // The time zone database name ("Europe/Paris") from TZ, else from /etc/localtime, else
    // /etc/timezone; "GMT" when none of them names one.
    static std::string currentTimeZoneName();

    // Language tags ("zh-CN", "en") from the colon-separated LANGUAGE list, then LANG, without
    // repeats; "en-US" when neither names a language.
    static std::vector<std::string> preferredLanguages();

    // The identifier as a language tag: "zh-CN".
    std::string languageTag() const;

    bool operator==(const Locale&) const = default;

private:
    std::string m_identifier;
    std::string m_languageCode;
    std::string m_regionCode;
};

} // namespace platform
