/*
 * Turns POSIX locale names into a language, optional script and optional region, with "en_US"
 * whenever a name cannot be read. current() takes the first non-empty of LC_ALL, LC_MESSAGES and
 * LANG, and preferredLanguages() builds a list of tags without repeats from LANGUAGE and then
 * LANG, skipping names that do not parse. The time zone lookup tries TZ, then the target of a
 * symbolic link, then the first line of a file, and answers "GMT" when none names a zone. The
 * character tests look at ASCII byte ranges only, so other bytes never count as letters or digits.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/LocalePrivate.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view defaultLanguage = "en";
constexpr std::string_view defaultRegion = "US";

// True for empty text, since all_of holds on an empty range; callers check the length first.
bool isAsciiLetters(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    });
}

bool isAsciiDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char character) { return character >= '0' && character <= '9'; });
}

// Changes only ASCII letters; every other byte is copied as it is.
std::string withCase(std::string_view text, bool upper)
{
    std::string result(text);
    for (char& character : result) {
        if (upper && character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
        if (!upper && character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return result;
}

struct ParsedName {
    std::string language;
    std::string script;
    std::string region;
};

// Reads "language[_Script][_REGION][.codeset][@modifier]" with "_" or "-" between the parts.
std::optional<ParsedName> parseLocaleName(std::string_view name)
{
    // Cuts at the first '.' or '@': "de_DE.UTF-8@euro" becomes "de_DE", and "C.UTF-8" becomes "C",
    // which is refused.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return std::nullopt;

    std::vector<std::string_view> parts;
    // A trailing separator leaves an empty last part: "en_" splits into "en" and "".
    while (true) {
        auto separator = name.find_first_of("_-");
        parts.push_back(name.substr(0, separator));
        if (separator == std::string_view::npos)
            break;
        name.remove_prefix(separator + 1);
    }
    // "zh_CN_x_y" has four parts and is refused.
    if (parts.size() > 3)
        return std::nullopt;

    auto isScript = [](std::string_view part) { return part.size() == 4 && isAsciiLetters(part); };
    auto isRegion = [](std::string_view part) {
        return (part.size() == 2 && isAsciiLetters(part)) || (part.size() == 3 && isAsciiDigits(part));
    };
    auto language = parts.front();
    // Two or three letters only, so "e" and "english" are refused.
    if (language.size() < 2 || language.size() > 3 || !isAsciiLetters(language))
        return std::nullopt;

    ParsedName parsed;
    parsed.language = withCase(language, false);
    std::string_view script;
    std::string_view region;
    // With three parts the middle one is the script; with two, the second is a script when it is
    // four letters, else a region.
    if (parts.size() == 3) {
        script = parts[1];
        region = parts[2];
    } else if (parts.size() == 2) {
        (isScript(parts[1]) ? script : region) = parts[1];
    }
    // Counts only non-empty parts, so an empty part is caught here: "en_" uses 1 of 2 parts and is
    // refused.
    size_t partsUsed = 1 + (script.empty() ? 0 : 1) + (region.empty() ? 0 : 1);
    if (partsUsed != parts.size() || (!script.empty() && !isScript(script)) ||
        (!region.empty() && !isRegion(region)))
        return std::nullopt;
    if (!script.empty())
        parsed.script = withCase(script.substr(0, 1), true) + withCase(script.substr(1), false);
    parsed.region = withCase(region, true);
    return parsed;
}

const char* nonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An empty value counts as unset, so LC_ALL="" falls through to the next variable.
    return value && *value ? value : nullptr;
}

// The part of a path under a "zoneinfo" folder, without the "posix/" or "right/" variant folders.
std::optional<std::string> zoneNameFromPath(const std::string& path)
{
    constexpr std::string_view marker = "zoneinfo/";
    // rfind, so the last "zoneinfo/" in the path decides where the name starts.
    auto position = path.rfind(marker);
    if (position == std::string::npos)
        return std::nullopt;
    std::string name = path.substr(position + marker.size());
    for (std::string_view variant : {"posix/", "right/"}) {
        if (name.starts_with(variant))
            name.erase(0, variant.size());
    }
    if (name.empty() || name.find("..") != std::string::npos)
        return std::nullopt;
    return name;
}

bool isPlausibleZoneName(std::string_view name)
{
    // Refuses absolute names, "..", spaces, control bytes and non-ASCII; a POSIX rule such as
    // "EST5EDT,M3.2.0,M11.1.0" is all printable and passes.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char character) { return character > ' ' && character < 0x7f; });
}

} // namespace

Locale::Locale(std::string_view name)
{
    // A name that does not parse yields both the language and the region of the fallback.
    auto parsed = parseLocaleName(name).value_or(
        ParsedName{std::string(defaultLanguage), {}, std::string(defaultRegion)});
    m_languageCode = parsed.language;
    m_regionCode = parsed.region;
    // The parts are joined with "_" whatever separator the input used: "en-gb" gives "en_GB".
    m_identifier = parsed.language;
    if (!parsed.script.empty())
        m_identifier += "_" + parsed.script;
    if (!parsed.region.empty())
        m_identifier += "_" + parsed.region;
}

Locale Locale::current()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = nonEmptyEnvironment(variable))
            return Locale(value);
    }
    // The empty name takes the fallback path in the constructor.
    return Locale("");
}

std::string Locale::languageTag() const
{
    std::string tag = m_identifier;
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

std::string Locale::currentTimeZoneName()
{
    // The real system paths; tests call timeZoneName with their own files instead.
    return locale_private::timeZoneName(std::getenv("TZ"), "/etc/localtime", "/etc/timezone");
}

std::vector<std::string> Locale::preferredLanguages()
{
    std::vector<std::string_view> names;
    std::string_view languageList;
    if (const char* value = nonEmptyEnvironment("LANGUAGE"))
        languageList = value;
    // Splits on ':'; "::" yields empty names, which fail to parse and are skipped below.
    while (!languageList.empty()) {
        auto separator = languageList.find(':');
        names.push_back(languageList.substr(0, separator));
        languageList =
            separator == std::string_view::npos ? std::string_view{} : languageList.substr(separator + 1);
    }
    // LANG is appended after the whole LANGUAGE list, so it ranks last.
    if (const char* value = nonEmptyEnvironment("LANG"))
        names.push_back(value);

    std::vector<std::string> languages;
    for (auto name : names) {
        // Names that are not languages (C, POSIX, garbage) are skipped rather than read as English,
        // so they cannot push a real choice further down the list.
        if (!parseLocaleName(name))
            continue;
        auto tag = Locale(name).languageTag();
        // Keeps only the first place a tag appears: "en_US" in LANGUAGE and LANG gives one
        // "en-US".
        if (std::find(languages.begin(), languages.end(), tag) == languages.end())
            languages.push_back(std::move(tag));
    }
    // The fallback is added only when no name parsed at all.
    if (languages.empty())
        languages.push_back(Locale("").languageTag());
    return languages;
}

std::string locale_private::timeZoneName(const char* tzVariable, const std::filesystem::path& localtimeLink,
                                         const std::filesystem::path& timezoneFile)
{
    if (tzVariable) {
        std::string value = tzVariable;
        // A leading ':' is dropped, so ":Europe/Paris" reads as "Europe/Paris".
        if (value.starts_with(':'))
            value.erase(0, 1);
        // The C library reads an empty TZ as UTC.
        if (value.empty())
            return "UTC";
        // An absolute path is only used if it lies under zoneinfo; otherwise the lookup falls
        // through to the link rather than returning the path.
        if (value.front() == '/') {
            if (auto name = zoneNameFromPath(value))
                return *name;
        } else if (isPlausibleZoneName(value)) {
            return value;
        }
    }

    std::error_code error;
    // read_symlink gives the target text without resolving it, so a relative target still works,
    // since only the part after "zoneinfo/" is used; a missing path or a plain file sets the
    // error.
    auto target = std::filesystem::read_symlink(localtimeLink, error);
    if (!error) {
        if (auto name = zoneNameFromPath(target.string()))
            return *name;
    }

    std::ifstream file(timezoneFile);
    std::string line;
    if (file && std::getline(file, line)) {
        // Trims trailing blanks and CR; a line that is all blanks becomes empty and is refused.
        auto end = line.find_last_not_of(" \t\r");
        line.erase(end == std::string::npos ? 0 : end + 1);
        if (isPlausibleZoneName(line))
            return line;
    }
    // Reached when TZ is unset or unusable, the link gives no name and the file gives no usable
    // line.
    return "GMT";
}

} // namespace platform
