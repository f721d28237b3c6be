#pragma once

// AdServer: our loopback stand-in for the ad network. A libsoup server on 127.0.0.1 (never any other
// address) that serves a folder of fixtures and fixtures added in code, answers byte ranges, can delay,
// throttle, redirect, hang, drop or cut short per fixture, and records every request it reads, both in memory
// (for the test that started it) and as one JSON line per request in a log file.
//
// Fixtures name the server itself as "{{base}}" (in header values, redirects and text bodies), so the
// tracking URLs of an ad lead back to the server that served it, whatever its port. Pings land in counting
// sinks: every path under /sink/ (and /csi, where the core page sends timing reports) answers 204 and
// counts its hits per path and query; GET /sink-counts answers the counts as a JSON object.
//
// Started in-process by tests and by the tpc-adserver program. Owned by its starter; main thread only
// (it serves from the main run loop). Delays and throttling follow platform::Clock, so under a test's
// manual clock they move only when the test advances time.

#include "platform/foundation/ErrorOr.h"
#include "platform/net/LoopbackServer.h"
#include "platform/runloop/Cancellable.h"
#include "tools/adserver/Fixture.h"
#include "tools/adserver/TestCertificate.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _SoupServerMessage SoupServerMessage;

namespace adserver {

struct RecordedRequest {
    std::string method;
    // As the server saw it: "http://127.0.0.1:<port>/path?query".
    std::string url;
    std::string path;
    std::optional<std::string> query;
    // In the order received; names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Wall time in seconds since 1970, read from platform::Clock.
    double time{0};

    // The first field with this name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
};

struct AdServerOptions {
    // Routes are files under this folder; empty for a server that serves only added fixtures.
    std::filesystem::path fixturesFolder;
    // One JSON object per line per request; truncated at start. Empty for none.
    std::filesystem::path logFile;
    // Zero lets the system choose.
    std::uint16_t port{0};
    // With a certificate the server speaks https only.
    std::optional<TestCertificate> certificate;
};

class AdServer {
public:
    static platform::ErrorOr<std::unique_ptr<AdServer>> start(AdServerOptions);
    ~AdServer();

    AdServer(const AdServer&) = delete;
    AdServer& operator=(const AdServer&) = delete;

    std::uint16_t port() const { return m_listener->port(); }
    // "http://127.0.0.1:<port>" (or https), without a trailing slash.
    const std::string& baseURL() const { return m_listener->baseURL(); }
    // baseURL() followed by `path`, which starts with a slash.
    std::string url(std::string_view path) const { return m_listener->url(path); }

    // Serves `fixture` at `path` (e.g. "/ads/banner.html"), before any file of that name. An added
    // fixture without a body answers an empty one.
    void addFixture(std::string path, Fixture);

    // Hits of one sink URL: its path and query as requested, e.g. "/sink/impression?creative=banner".
    std::size_t sinkHits(std::string_view pathAndQuery) const;
    const std::map<std::string, std::size_t, std::less<>>& sinkCounts() const { return m_sinkCounts; }
    // {"<path and query>": hits, ...}, as /sink-counts answers it.
    std::string sinkCountsJSON() const;

    const std::vector<RecordedRequest>& requests() const { return m_requests; }
    std::vector<RecordedRequest> requestsForPath(std::string_view path) const;
    void clearRequests() { m_requests.clear(); }

    // The help text of tpc-adserver, which documents the fixture format.
    static const char* helpText();

private:
    struct Response;

    explicit AdServer(AdServerOptions);
    void handle(SoupServerMessage*);
    RecordedRequest record(SoupServerMessage*);
    void writeLogLine(const RecordedRequest&);
    // The fixture for a path, or nothing when no route has that name.
    platform::ErrorOr<std::optional<Fixture>> fixtureForPath(const std::string& path) const;
    void answer(SoupServerMessage*, const Fixture&, const std::string& path);
    // A closed connection or a hang instead of an answer, when the fixture asks for one.
    bool failWithoutAnswer(SoupServerMessage*, const Fixture&);
    // Sets the status and headers (a redirect, the byte range asked for) and returns the body to send.
    std::string writeStatusAndHeaders(SoupServerMessage*, const Fixture&);
    void sendWholeAnswer(SoupServerMessage*, const std::string& body, const std::string& contentType,
                         const Fixture&);
    void sendThrottledAnswer(SoupServerMessage*, std::string body, const std::string& contentType,
                             const Fixture&);
    // Answers the sinks and the count of their hits; false for every other path.
    bool answerSink(SoupServerMessage*, const RecordedRequest&);
    // The text with every "{{base}}" replaced by baseURL().
    std::string withBase(std::string text) const;
    // Writes the status line, the header fields and a cut body straight to the connection, then closes it.
    void sendCutAnswer(SoupServerMessage*, const std::string& body, const Fixture&);
    void sendNextChunk(const std::shared_ptr<Response>&);
    std::shared_ptr<Response> keepPending(SoupServerMessage*);
    void forget(const std::shared_ptr<Response>&);

    AdServerOptions m_options;
    std::unique_ptr<platform::LoopbackServer> m_listener;
    std::map<std::string, Fixture, std::less<>> m_addedFixtures;
    std::vector<RecordedRequest> m_requests;
    std::map<std::string, std::size_t, std::less<>> m_sinkCounts;
    std::FILE* m_log{nullptr};
    // Answers waiting on a delay, a throttle or forever; cancelled and released with the server.
    std::vector<std::shared_ptr<Response>> m_pendingResponses;
};

} // namespace adserver
