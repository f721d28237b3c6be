/*
 * Reads a fixture sidecar and maps a path's extension to a content type. parse needs the JSON to
 * be an object and hands each key to readKey. readKey checks that key's type and range and sets
 * only its own field, so absent keys keep their defaults. TRY stops at the first failing key and
 * returns its error. Every error shares one domain and code 1 and differs only in its description.
 * contentTypeForPath is separate and looks only at the path's text.
 */
#include "tools/adserver/Fixture.h"

#include "platform/foundation/Json.h"

#include <array>
#include <cmath>

namespace adserver {

using platform::Error;
using platform::ErrorOr;
using platform::Value;

namespace {

constexpr const char* fixtureErrorDomain = "AdServerFixture";

Error fixtureError(std::string description)
{
    return Error(fixtureErrorDomain, 1, std::move(description));
}

// Accepts a finite, whole, non-negative number up to `maximum`, with booleans refused by their own
// check. So 2.5, -1 and true are all refused, while 3.0 becomes 3.
ErrorOr<std::int64_t> nonNegativeInteger(const Value& value, std::string_view key, std::int64_t maximum)
{
    auto number = value.doubleValue();
    if (!value.isNumber() || value.isBool() || !std::isfinite(number) || number < 0 ||
        number > double(maximum) || std::floor(number) != number)
        return fixtureError("\"" + std::string(key) + "\" must be a whole number from 0 to " +
                            std::to_string(maximum));
    return static_cast<std::int64_t>(number);
}

ErrorOr<std::string> text(const Value& value, std::string_view key)
{
    if (!value.isString())
        return fixtureError("\"" + std::string(key) + "\" must be a string");
    return *value.asString();
}

ErrorOr<void> readKey(Fixture& fixture, const std::string& key, const Value& value)
{
    if (key == "status") {
        // The cap of 599 together with the check below leaves 100 to 599.
        auto status = TRY(nonNegativeInteger(value, key, 599));
        if (status < 100)
            return fixtureError("\"status\" must be an HTTP status from 100 to 599");
        fixture.status = static_cast<int>(status);
        return {};
    }
    if (key == "headers") {
        auto* fields = value.asDictionary();
        if (!fields)
            return fixtureError("\"headers\" must be an object of strings");
        // Every value must be a string. An error names the field as "headers.<name>".
        for (auto& [name, fieldValue] : *fields)
            fixture.headers.emplace_back(name, TRY(text(fieldValue, "headers." + name)));
        return {};
    }
    if (key == "contentType") {
        fixture.contentType = TRY(text(value, key));
        return {};
    }
    if (key == "body") {
        fixture.body = TRY(text(value, key));
        return {};
    }
    if (key == "delayMs") {
        // The cap of 3,600,000 ms is one hour.
        fixture.delay = std::chrono::milliseconds(TRY(nonNegativeInteger(value, key, 3'600'000)));
        return {};
    }
    if (key == "throttleBytesPerSecond") {
        fixture.throttleBytesPerSecond =
            static_cast<std::size_t>(TRY(nonNegativeInteger(value, key, 1'000'000'000)));
        return {};
    }
    if (key == "chunked") {
        if (!value.isBool())
            return fixtureError("\"chunked\" must be true or false");
        fixture.chunked = value.boolValue();
        return {};
    }
    if (key == "redirect") {
        fixture.redirectLocation = TRY(text(value, key));
        return {};
    }
    if (key == "failure") {
        auto failure = TRY(text(value, key));
        // Only these four words are accepted, and any other string is an error.
        if (failure == "hang")
            fixture.failure = FixtureFailure::Hang;
        else if (failure == "close")
            fixture.failure = FixtureFailure::CloseConnection;
        else if (failure == "cut")
            fixture.failure = FixtureFailure::CutBody;
        else if (failure == "cut-chunked")
            fixture.failure = FixtureFailure::CutChunkedBody;
        else
            return fixtureError("\"failure\" must be \"hang\", \"close\", \"cut\" or \"cut-chunked\"");
        return {};
    }
    if (key == "cutAfterBytes") {
        fixture.cutAfterBytes = static_cast<std::size_t>(TRY(nonNegativeInteger(value, key, 1'000'000'000)));
        return {};
    }
    // A key that matches nothing is refused rather than ignored.
    return fixtureError("unknown key \"" + key + "\"");
}

} // namespace

ErrorOr<Fixture> Fixture::parse(std::string_view json)
{
    auto document = TRY(platform::parseJson(json));
    auto* keys = document.asDictionary();
    if (!keys)
        return fixtureError("a fixture must be a JSON object");
    Fixture fixture;
    for (auto& [key, value] : *keys)
        TRY(readKey(fixture, key, value));
    return fixture;
}

std::string contentTypeForPath(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".xml", "application/xml; charset=utf-8"},
        {".vast", "application/xml; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".gif", "image/gif"},
        {".mp4", "video/mp4"},
        {".mp3", "audio/mpeg"},
        {".m3u8", "application/vnd.apple.mpegurl"},
    }};
    // Both positions are needed: a dot before the last slash lies in a directory name, as in
    // "/a.b/c", so that path has no extension.
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    // The extension keeps its dot and runs to the end, so "x.tar.gz" gives ".gz". The comparison
    // below is case-sensitive, so ".MP4" matches nothing.
    auto extension = path.substr(dot);
    for (auto& [suffix, type] : types) {
        if (suffix == extension)
            return std::string(type);
    }
    return "application/octet-stream";
}

} // namespace adserver
