#include "ads/foundation/DVAHeaderParser.h"

#include "platform/runloop/Clock.h"

#include <charconv>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace ads {

namespace {

// One accepted layout: a std::get_time pattern, and whether a zone word must follow it.
struct HttpDateFormat {
    const char* pattern;
    bool hasZone;
};

std::optional<platform::Date> parseWithFormat(std::string_view text, const HttpDateFormat& format)
{
    std::istringstream stream{std::string(text)};
    // The classic locale keeps %a and %b matching English day and month names whatever the process
    // locale is.
    stream.imbue(std::locale::classic());
    std::tm time{};
    stream >> std::get_time(&time, format.pattern);
    if (stream.fail())
        return std::nullopt;
    if (format.hasZone) {
        std::string zone;
        stream >> zone;
        // Any other zone, such as PST, is refused rather than converted, because the time is read
        // as UTC below.
        if (zone != "GMT" && zone != "UTC")
            return std::nullopt;
    }
    // Trailing whitespace is allowed but nothing else, so "... GMT junk" fails at the eof check.
    stream >> std::ws;
    if (!stream.eof())
        return std::nullopt;
    // timegm reads the fields as UTC: "Sun, 06 Nov 1994 08:49:37 GMT" gives 784111777.
    return platform::Date{static_cast<double>(timegm(&time))};
}

// The integer starting right after the first occurrence of marker. from_chars stops at the first
// non-digit, so "max-age=60, private" gives 60, while "max-age=x" or a missing marker gives
// nothing.
std::optional<int64_t> integerAfter(std::string_view text, std::string_view marker)
{
    std::size_t found = text.find(marker);
    if (found == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(found + marker.size());
    int64_t value = 0;
    auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<platform::Date> dva_dateFromHttpDateString(std::string_view text)
{
    // The first pattern that reads the whole text wins. The asctime layout carries no zone word.
    static constexpr HttpDateFormat formats[] = {
        {"%a, %d %b %Y %H:%M:%S", true},
        {"%a %b %d %H:%M:%S %Y", false},
        {"%A, %d-%b-%y %H:%M:%S", true},
    };
    for (const auto& format : formats) {
        if (auto date = parseWithFormat(text, format))
            return date;
    }
    return std::nullopt;
}

std::optional<platform::Date> dva_expirationDate(const platform::HTTPURLResponse& response)
{
    if (response.valueForHTTPHeaderField("Pragma") == "no-cache")
        return std::nullopt;
    // max-age counts from the server's Date (reference), while Expires becomes an interval that is
    // added to this device's now.
    double now = platform::Clock::current().wallTimeSeconds();
    double reference = now;
    if (auto dateHeader = response.valueForHTTPHeaderField("Date")) {
        auto date = dva_dateFromHttpDateString(*dateHeader);
        // An unreadable Date refuses caching even when max-age is valid.
        if (!date)
            return std::nullopt;
        reference = date->secondsSince1970;
    }
    if (auto cacheControl = response.valueForHTTPHeaderField("Cache-Control")) {
        // no-store anywhere in the header wins, even beside a max-age, because it is checked
        // first.
        if (cacheControl->find("no-store") != std::string::npos)
            return std::nullopt;
        if (auto maxAge = integerAfter(*cacheControl, "max-age=")) {
            // max-age=0 or a negative value means already expired.
            if (*maxAge < 1)
                return std::nullopt;
            // With Date at 784111777 and max-age=60 this returns 784111837, whatever now is.
            return platform::Date{reference + static_cast<double>(*maxAge)};
        }
    }
    if (auto expiresHeader = response.valueForHTTPHeaderField("Expires")) {
        // Reached only when max-age is absent or unreadable; an unreadable Expires falls through
        // to nothing.
        if (auto expires = dva_dateFromHttpDateString(*expiresHeader)) {
            // Expires one hour after Date gives 3600, returned as now + 3600, so a skewed server
            // clock does not shift the result.
            double interval = expires->secondsSince1970 - reference;
            if (interval > 0)
                return platform::Date{now + interval};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace ads
