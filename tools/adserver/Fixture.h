#pragma once

// Fixture: how the ad server answers one route. Fixtures come from sidecar files in the fixtures folder
// ("<route file>.fixture.json", format in AdServer's help text) or from tests through
// AdServer::addFixture. A plain value; any thread may use it.

#include "platform/foundation/ErrorOr.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace adserver {

enum class FixtureFailure {
    None,
    // The request is read and recorded but never answered.
    Hang,
    // The connection is dropped without an answer.
    CloseConnection,
    // The answer announces the whole body's length, sends the first `cutAfterBytes` of it and closes the
    // connection cleanly (FIN), as a server that dies mid-answer or a proxy that gives up does.
    CutBody,
    // The same with a chunked body: its bytes go out as one chunk, the closing empty chunk never does.
    CutChunkedBody,
};

struct Fixture {
    int status{200};
    std::vector<std::pair<std::string, std::string>> headers;
    // When absent, derived from the route's file extension.
    std::optional<std::string> contentType;
    // When absent, the route file's contents (empty for a route that is only a sidecar).
    std::optional<std::string> body;
    std::chrono::milliseconds delay{0};
    // Zero sends the body at once.
    std::size_t throttleBytesPerSecond{0};
    // A throttled body goes out chunked, announcing no length; its end comes one slice after its last
    // bytes, as from a server that learns only then that nothing follows.
    bool chunked{false};
    // Answered with `status` when that is a 3xx code, else with 302.
    std::optional<std::string> redirectLocation;
    FixtureFailure failure{FixtureFailure::None};
    // Where a cut body stops; absent for half of it.
    std::optional<std::size_t> cutAfterBytes;

    // Reads a sidecar; unknown keys and values of the wrong type are errors, so a typo in a fixture is
    // reported instead of silently serving something else.
    static platform::ErrorOr<Fixture> parse(std::string_view json);
};

// "text/html; charset=utf-8" for ".html" and so on; "application/octet-stream" for unknown ones.
std::string contentTypeForPath(std::string_view path);

} // namespace adserver
