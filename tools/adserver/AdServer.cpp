/*
 * Serves canned HTTP answers on the loopback interface through libsoup and records every request
 * it gets. Each request is recorded and, with a log file, written as a JSON line. It is then
 * answered by a counting sink, or by a fixture found first among those added in memory and then as
 * a file or sidecar under the fixtures folder, or else by a 404. A fixture's status and headers
 * are written first, with {{base}} substitution, redirects and byte ranges. The body then goes out
 * whole, after a delay, in throttled slices, cut short on a stolen connection, or not at all.
 * Answers still going out are kept as shared Response objects in m_pendingResponses, and their
 * timers hold only weak pointers, so forgetting a response ends its timer.
 */
#include "tools/adserver/AdServer.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "tools/adserver/ByteRangeAnswer.h"

#include <libsoup/soup.h>

#include <algorithm>

namespace adserver {

using platform::Error;
using platform::ErrorOr;
using platform::Value;

namespace {

// Error domain for broken sidecar files, which handle() turns into a 500 answer.
constexpr const char* serverErrorDomain = "AdServer";
// Throttled bodies go out in ten slices a second.
constexpr auto throttleInterval = std::chrono::milliseconds(100);

} // namespace

// An answer that is still going out: delayed, throttled or never to be sent. Holds its message until
// libsoup has finished with it.
struct AdServer::Response {
    // Referenced for the Response's whole life and released in the destructor.
    SoupServerMessage* message{nullptr};
    // Id of the "finished" handler connected in keepPending, or 0 when none is connected.
    gulong finishedHandler{0};
    std::string body;
    // Bytes of the body already appended for a throttled answer.
    std::size_t sent{0};
    // Bytes appended on each throttle tick.
    std::size_t chunkSize{0};
    bool chunked{false};
    // The scheduled delay or next slice. It is replaced on each reschedule and cancelled on
    // destruction.
    platform::Cancellable timer;
    // Set by the "finished" signal. After that, the message is neither unpaused nor written to.
    bool finished{false};

    explicit Response(SoupServerMessage* answered) : message(SOUP_SERVER_MESSAGE(g_object_ref(answered))) {}
    // Order matters. The timer is cancelled and the handler disconnected while the message is
    // still referenced, and only then is the reference dropped. The handler holds a raw pointer to
    // this Response, so leaving it connected would let the signal write to freed memory.
    ~Response()
    {
        timer.cancel();
        if (finishedHandler)
            g_signal_handler_disconnect(message, finishedHandler);
        g_object_unref(message);
    }
    // Not copyable, because a copy would release the same message reference and disconnect the
    // same handler twice.
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
};

// Compares names case-insensitively and returns the first match, so of repeated fields only the
// first value is seen.
std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    auto lowered = platform::lowercased(name);
    for (auto& [fieldName, value] : headers) {
        if (platform::lowercased(fieldName) == lowered)
            return value;
    }
    return std::nullopt;
}

AdServer::AdServer(AdServerOptions options) : m_options(std::move(options)) {}

ErrorOr<std::unique_ptr<AdServer>> AdServer::start(AdServerOptions options)
{
    std::unique_ptr<AdServer> server(new AdServer(std::move(options)));
    // The log is truncated on each start. If it cannot be opened, the whole start fails with the
    // errno left by fopen.
    if (!server->m_options.logFile.empty()) {
        server->m_log = std::fopen(server->m_options.logFile.c_str(), "w");
        if (!server->m_log)
            return Error("NSPOSIXErrorDomain", errno,
                         "cannot write the log " + server->m_options.logFile.string());
    }
    std::optional<std::string> certificate;
    // The listener gets certificate and private key as one PEM string, certificate first. With no
    // certificate it gets nullopt.
    if (server->m_options.certificate)
        certificate =
            server->m_options.certificate->certificatePEM + server->m_options.certificate->privateKeyPEM;
    // The callback keeps a raw pointer. The listener holding it is owned by the server and reset
    // in its destructor.
    AdServer* handler = server.get();
    // A failed listen returns its error here, and the half-built server is destroyed, closing its
    // log.
    server->m_listener = TRY(
        platform::LoopbackServer::start({server->m_options.port, std::move(certificate)},
                                        [handler](SoupServerMessage* message) { handler->handle(message); }));
    return server;
}

AdServer::~AdServer()
{
    // Pending answers go first: they hold messages of the server's connections.
    m_pendingResponses.clear();
    m_listener.reset();
    if (m_log)
        std::fclose(m_log);
}

void AdServer::addFixture(std::string path, Fixture fixture)
{
    // A later fixture for the same path replaces the earlier one. Paths are matched after
    // percent-decoding, and these fixtures take precedence over files in the folder.
    m_addedFixtures.insert_or_assign(std::move(path), std::move(fixture));
}

// Exact path match with the query ignored, returned in arrival order.
std::vector<RecordedRequest> AdServer::requestsForPath(std::string_view path) const
{
    std::vector<RecordedRequest> matching;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(matching),
                 [&](const RecordedRequest& request) { return request.path == path; });
    return matching;
}

// Copies everything later checks and the log need out of the libsoup message, so the record
// outlives the message.
RecordedRequest AdServer::record(SoupServerMessage* message)
{
    RecordedRequest request;
    request.method = soup_server_message_get_method(message);
    GUri* uri = soup_server_message_get_uri(message);
    // g_uri_to_string allocates, so the text is copied and then freed.
    char* text = g_uri_to_string(uri);
    request.url = text;
    g_free(text);
    request.path = g_uri_get_path(uri);
    // Left empty when the URL has no query, so sink keys carry no "?" for it.
    if (auto* query = g_uri_get_query(uri))
        request.query = query;
    SoupMessageHeadersIter iterator;
    soup_message_headers_iter_init(&iterator, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    // Every field is kept in the order received, and repeated names stay separate entries.
    while (soup_message_headers_iter_next(&iterator, &name, &value))
        request.headers.emplace_back(name, value);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // Only non-empty bodies are flattened. Otherwise the body stays empty.
    if (body && body->length > 0) {
        GBytes* bytes = soup_message_body_flatten(body);
        gsize length = 0;
        auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
        request.body.assign(data, length);
        g_bytes_unref(bytes);
    }
    request.time = platform::Clock::current().wallTimeSeconds();
    return request;
}

// Does nothing without a log. Otherwise it writes one JSON object per request and flushes at once,
// so the log can be read while the server runs.
void AdServer::writeLogLine(const RecordedRequest& request)
{
    if (!m_log)
        return;
    platform::Dictionary headers;
    // Repeated fields are joined with ", " in arrival order: two Accept fields "a" and "b" become
    // "a, b".
    for (auto& [name, value] : request.headers) {
        auto* earlier = headers.get(name);
        headers.set(name, earlier ? earlier->stringValue() + ", " + value : value);
    }
    platform::Dictionary line{
        {"time", request.time},
        {"method", request.method},
        {"url", request.url},
        {"headers", Value(std::move(headers))},
    };
    // A text body goes in as a string. Any other bytes are base64-encoded under a separate key, so
    // the line stays valid JSON.
    if (platform::isValidUtf8(request.body)) {
        line.set("body", request.body);
    } else {
        gchar* encoded =
            g_base64_encode(reinterpret_cast<const guchar*>(request.body.data()), request.body.size());
        line.set("bodyBase64", std::string(encoded));
        g_free(encoded);
    }
    auto json = platform::toJson(Value(std::move(line)));
    std::fprintf(m_log, "%s\n", json.c_str());
    std::fflush(m_log);
}

// Has three outcomes: a fixture, no fixture (a 404 in handle), or an error from a bad sidecar or
// unreadable file (a 500).
ErrorOr<std::optional<Fixture>> AdServer::fixtureForPath(const std::string& path) const
{
    // A path that cannot be decoded counts as missing, not as an error.
    auto decoded = platform::percentDecode(path);
    if (!decoded)
        return std::optional<Fixture>();
    if (auto added = m_addedFixtures.find(*decoded); added != m_addedFixtures.end())
        return std::optional<Fixture>(added->second);
    // Paths shorter than two characters, such as "/", never map to a file.
    if (m_options.fixturesFolder.empty() || decoded->size() < 2)
        return std::optional<Fixture>();
    // The leading "/" is dropped and the rest is resolved inside the folder. A path that leaves
    // the folder comes back empty and is treated as missing.
    auto file = platform::confinedPath(m_options.fixturesFolder, std::string_view(*decoded).substr(1));
    if (!file)
        return std::optional<Fixture>();
    std::error_code ignored;
    // For example, banner.html has banner.html.fixture.json beside it.
    auto sidecar = std::filesystem::path(file->string() + ".fixture.json");
    bool hasBody = std::filesystem::is_regular_file(*file, ignored);
    bool hasSidecar = std::filesystem::is_regular_file(sidecar, ignored);
    // Errors from the checks are ignored and read as "not a file".
    if (!hasBody && !hasSidecar)
        return std::optional<Fixture>();

    Fixture fixture;
    // Sidecar values come first. The route file is read only when the sidecar gave no inline body,
    // and with neither, the body is empty.
    if (hasSidecar) {
        auto parsed = Fixture::parse(TRY(platform::readFile(sidecar)));
        if (parsed.isError())
            return Error(serverErrorDomain, 3,
                         sidecar.string() + ": " + parsed.error().localizedDescription());
        fixture = parsed.releaseValue();
    }
    if (!fixture.body)
        fixture.body = hasBody ? TRY(platform::readFile(*file)) : std::string();
    return std::optional<Fixture>(std::move(fixture));
}

// The key is the path plus "?query", as counted in answerSink.
std::size_t AdServer::sinkHits(std::string_view pathAndQuery) const
{
    auto found = m_sinkCounts.find(pathAndQuery);
    return found == m_sinkCounts.end() ? 0 : found->second;
}

// Searching resumes after the inserted address, so text that arrives with the address is not
// searched again. "{{base}}/a?{{base}}" gets the address twice.
std::string AdServer::withBase(std::string text) const
{
    constexpr std::string_view placeholder = "{{base}}";
    for (auto found = text.find(placeholder); found != std::string::npos;
         found = text.find(placeholder, found + baseURL().size()))
        text.replace(found, placeholder.size(), baseURL());
    return text;
}

std::string AdServer::sinkCountsJSON() const
{
    platform::Dictionary counts;
    for (const auto& [url, hits] : m_sinkCounts)
        counts.set(url, static_cast<std::int64_t>(hits));
    return platform::toJson(Value(std::move(counts)));
}

// Returns true when the request was answered here. Hits are keyed by path and query, so
// /sink/impression?creative=banner and /sink/impression count separately, and /sink-counts itself
// is never counted.
bool AdServer::answerSink(SoupServerMessage* message, const RecordedRequest& request)
{
    if (request.path == "/sink-counts") {
        auto json = sinkCountsJSON();
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, json.data(),
                                         json.size());
        return true;
    }
    if (!request.path.starts_with("/sink/") && request.path != "/csi")
        return false;
    ++m_sinkCounts[request.path + (request.query ? "?" + *request.query : "")];
    soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
    return true;
}

void AdServer::handle(SoupServerMessage* message)
{
    // Recorded and logged before anything else, so sink hits, 404s and failures all show up in
    // requestsForPath and the log.
    m_requests.push_back(record(message));
    writeLogLine(m_requests.back());
    if (answerSink(message, m_requests.back()))
        return;
    const auto& path = m_requests.back().path;

    auto fixture = fixtureForPath(path);
    if (fixture.isError()) {
        // A broken fixture is the fixture author's mistake: say which and why, in the answer itself.
        auto text = fixture.error().localizedDescription();
        soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
        soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                         text.size());
        return;
    }
    if (!fixture.value()) {
        auto text = "no fixture for " + path;
        soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
        soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                         text.size());
        return;
    }
    answer(message, **fixture, path);
}

void AdServer::answer(SoupServerMessage* message, const Fixture& fixture, const std::string& path)
{
    // Hang and close send nothing, so they are checked before any header is written.
    if (failWithoutAnswer(message, fixture))
        return;
    auto body = writeStatusAndHeaders(message, fixture);
    // The fixture's own content type wins over the one from the path's extension.
    auto contentType = fixture.contentType.value_or(contentTypeForPath(path));
    // Cut answers write raw HTTP built from the message's headers, so the content type must be set
    // in them first. A throttle rate of 0 means the body goes out in one piece.
    if (fixture.failure == FixtureFailure::CutBody || fixture.failure == FixtureFailure::CutChunkedBody) {
        soup_message_headers_set_content_type(soup_server_message_get_response_headers(message),
                                              contentType.c_str(), nullptr);
        sendCutAnswer(message, body, fixture);
    } else if (fixture.throttleBytesPerSecond == 0) {
        sendWholeAnswer(message, body, contentType, fixture);
    } else {
        sendThrottledAnswer(message, std::move(body), contentType, fixture);
    }
}

bool AdServer::failWithoutAnswer(SoupServerMessage* message, const Fixture& fixture)
{
    if (fixture.failure == FixtureFailure::CloseConnection) {
        // Stealing takes the connection away from libsoup so it can be closed with no answer. If
        // there is nothing to steal, the request still counts as handled.
        if (GIOStream* connection = soup_server_message_steal_connection(message)) {
            g_io_stream_close(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        return true;
    }
    if (fixture.failure == FixtureFailure::Hang) {
        // Paused and kept with no timer, the request stays unanswered until the client leaves or
        // the server is destroyed.
        soup_server_message_pause(message);
        keepPending(message);
        return true;
    }
    return false;
}

// Returns the body to send, after substitution and range slicing, and leaves the status set on the
// message.
std::string AdServer::writeStatusAndHeaders(SoupServerMessage* message, const Fixture& fixture)
{
    auto* responseHeaders = soup_server_message_get_response_headers(message);
    std::string body = fixture.body.value_or("");
    // Binary bodies are served as they are.
    if (platform::isValidUtf8(body))
        body = withBase(std::move(body));
    int status = fixture.status;
    // A redirect keeps a 3xx status from the fixture and otherwise becomes 302: status 200 with a
    // redirect answers 302, and 307 stays 307. Redirects get no range handling.
    if (fixture.redirectLocation) {
        if (status < 300 || status > 399)
            status = SOUP_STATUS_FOUND;
        soup_message_headers_replace(responseHeaders, "Location",
                                     withBase(*fixture.redirectLocation).c_str());
    } else if (status == SOUP_STATUS_OK) {
        soup_message_headers_replace(responseHeaders, "Accept-Ranges", "bytes");
        auto* rangeField =
            soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
        auto ranged =
            answerRange(rangeField ? std::optional<std::string_view>(rangeField) : std::nullopt, body);
        status = ranged.status;
        if (ranged.contentRange)
            soup_message_headers_replace(responseHeaders, "Content-Range", ranged.contentRange->c_str());
        body = std::string(ranged.body);
    }
    // Fixture fields are appended after the server's own, so they add values instead of replacing
    // Location or Accept-Ranges.
    for (auto& [name, value] : fixture.headers)
        soup_message_headers_append(responseHeaders, name.c_str(), withBase(value).c_str());
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    return body;
}

void AdServer::sendWholeAnswer(SoupServerMessage* message, const std::string& body,
                               const std::string& contentType, const Fixture& fixture)
{
    // The body is copied into the message, so the string may go away after this call.
    soup_server_message_set_response(message, contentType.c_str(), SOUP_MEMORY_COPY, body.data(),
                                     body.size());
    // With no delay the answer is left as set. With a delay, the message is paused here and
    // unpaused by the timer.
    if (fixture.delay.count() == 0)
        return;
    soup_server_message_pause(message);
    auto response = keepPending(message);
    std::weak_ptr<Response> weakResponse = response;
    // The timer holds only a weak pointer, so it does nothing if the response was forgotten first.
    // A message whose client has left is not unpaused, and either way the response is then
    // dropped.
    response->timer = platform::RunLoop::main().performAfterDelay(fixture.delay, [this, weakResponse] {
        if (auto delayed = weakResponse.lock()) {
            if (!delayed->finished)
                soup_server_message_unpause(delayed->message);
            forget(delayed);
        }
    });
}

// The body goes out in slices every 100 ms. The message is paused, and each timer tick appends one
// slice and unpauses it until the body is complete.
void AdServer::sendThrottledAnswer(SoupServerMessage* message, std::string body,
                                   const std::string& contentType, const Fixture& fixture)
{
    auto* responseHeaders = soup_server_message_get_response_headers(message);
    soup_message_headers_set_content_type(responseHeaders, contentType.c_str(), nullptr);
    // A chunked answer has no length. Otherwise the full length is announced up front, because the
    // body arrives in pieces.
    if (fixture.chunked)
        soup_message_headers_set_encoding(responseHeaders, SOUP_ENCODING_CHUNKED);
    else
        soup_message_headers_set_content_length(responseHeaders, static_cast<goffset>(body.size()));
    auto response = keepPending(message);
    response->chunked = fixture.chunked;
    response->body = std::move(body);
    // A tenth of the rate per 100 ms tick: 1000 bytes a second gives 100-byte slices. Rates under
    // 10 round down to 0 and are raised to 1 byte.
    response->chunkSize = std::max<std::size_t>(1, fixture.throttleBytesPerSecond / 10);
    soup_server_message_pause(message);
    std::weak_ptr<Response> weakResponse = response;
    // The first slice waits for the fixture's delay plus one interval.
    response->timer =
        platform::RunLoop::main().performAfterDelay(fixture.delay + throttleInterval, [this, weakResponse] {
            if (auto throttled = weakResponse.lock())
                sendNextChunk(throttled);
        });
}

// Writes a hand-built answer straight onto the stolen connection, then closes it. The answer has a
// status line, the message's headers, and either a length for the whole body or chunked encoding,
// followed by only part of the body.
void AdServer::sendCutAnswer(SoupServerMessage* message, const std::string& body, const Fixture& fixture)
{
    bool chunked = fixture.failure == FixtureFailure::CutChunkedBody;
    // Stops after cutAfterBytes, clamped by substr to the body's size, or else at half: a
    // 1000-byte body sends 500.
    auto sent = std::string_view(body).substr(0, fixture.cutAfterBytes.value_or(body.size() / 2));
    auto status = soup_server_message_get_status(message);
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) + "\r\n";
    SoupMessageHeadersIter iterator;
    soup_message_headers_iter_init(&iterator, soup_server_message_get_response_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iterator, &name, &value))
        answer += std::string(name) + ": " + value + "\r\n";
    // The announced length is the whole body, more than is sent, so the client sees a short body.
    answer += chunked ? std::string("Transfer-Encoding: chunked\r\n")
                      : "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer += "\r\n";
    if (chunked) {
        char size[32];
        // One chunk with a hex size line, so 500 bytes gives "1f4", and no closing zero-size chunk
        // follows.
        std::snprintf(size, sizeof size, "%zx\r\n", sent.size());
        answer += size + std::string(sent) + "\r\n";
    } else {
        answer += sent;
    }
    // Written at once: a cut answer is small, and the client's socket buffer takes it whole.
    GIOStream* connection = soup_server_message_steal_connection(message);
    if (!connection)
        return;
    g_output_stream_write_all(g_io_stream_get_output_stream(connection), answer.data(), answer.size(),
                              nullptr, nullptr, nullptr);
    g_io_stream_close(connection, nullptr, nullptr);
    g_object_unref(connection);
}

// Runs one throttle tick. It appends a slice, marks the body complete when due and unpauses so the
// new data can go out. It then schedules the next tick, unless the client has left or the answer
// is done.
void AdServer::sendNextChunk(const std::shared_ptr<Response>& response)
{
    if (response->finished) {
        forget(response);
        return;
    }
    auto* body = soup_server_message_get_response_body(response->message);
    // Never reads past the end: with 250 bytes and 100-byte slices, the ticks send 100, 100 and
    // 50.
    auto length = std::min(response->chunkSize, response->body.size() - response->sent);
    if (length > 0)
        soup_message_body_append(body, SOUP_MEMORY_COPY, response->body.data() + response->sent, length);
    response->sent += length;
    // A plain body completes on the tick that sends its last byte. A chunked one completes on the
    // tick after, which appends nothing, so its end comes one slice late. In the 250-byte example,
    // plain completes on the third tick and chunked on the fourth.
    bool complete = response->sent == response->body.size() && (!response->chunked || length == 0);
    if (complete)
        soup_message_body_complete(body);
    // Unpaused even when complete, so the finished body is written.
    soup_server_message_unpause(response->message);
    if (complete) {
        forget(response);
        return;
    }
    std::weak_ptr<Response> weakResponse = response;
    response->timer = platform::RunLoop::main().performAfterDelay(throttleInterval, [this, weakResponse] {
        if (auto throttled = weakResponse.lock())
            sendNextChunk(throttled);
    });
}

// Stores the Response so it outlives this call. The "finished" handler gets a raw pointer to it,
// which stays valid because the destructor disconnects the handler first.
std::shared_ptr<AdServer::Response> AdServer::keepPending(SoupServerMessage* message)
{
    // A copy of the stored shared pointer, so the caller holds a reference too.
    auto response = m_pendingResponses.emplace_back(std::make_shared<Response>(message));
    // A client that goes away ends the message; nothing may be written to it after that.
    response->finishedHandler =
        g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer pending) {
                             static_cast<Response*>(pending)->finished = true;
                         }),
                         response.get());
    return response;
}

void AdServer::forget(const std::shared_ptr<Response>& response)
{
    // Drops the server's reference by identity. If no caller holds another, the Response is
    // destroyed and its timer cancelled. A response that is not stored is ignored.
    std::erase(m_pendingResponses, response);
}

// Returns a string literal, so the pointer is valid for the whole run of the program.
const char* AdServer::helpText()
{
    return R"(tpc-adserver: the loopback ad server for tests and the tour.

Usage: tpc-adserver [--fixtures FOLDER] [--port N | --preferred-port N] [--port-file FILE] [--log FILE]

  --fixtures FOLDER  serve the routes in FOLDER (default: serve nothing; every request is a 404)
  --port N           listen on 127.0.0.1:N (default 0: a free port the system picks)
  --preferred-port N listen on 127.0.0.1:N when it is free, else on a free port: the server keeps
                     its address from one run to the next, as settings stored by its clients expect
  --port-file FILE   once listening, write the port number to FILE (removed again at exit)
  --log FILE         write every request as one JSON line: {"time", "method", "url", "headers",
                     "body"} ("bodyBase64" instead of "body" when the body is not UTF-8 text)
  --help             show this text

The server listens on 127.0.0.1 only and stops cleanly on SIGTERM or SIGINT.

Fixtures
  A route is a file under the fixtures folder: GET /ads/banner.html answers the file
  FOLDER/ads/banner.html, whatever the method and the query string. The content type follows the
  extension (.html, .js, .json, .css, .txt, .xml, .vast, .png, .jpg, .gif, .mp4, .mp3, .m3u8).
  Single byte ranges ("Range: bytes=0-99", "bytes=100-", "bytes=-100") are answered with 206.
  "{{base}}" in header values, redirects and text bodies becomes the server's own address
  ("http://127.0.0.1:<port>"), so an ad's tracking URLs come back here.

Generated media
  With a fixtures folder, the program also serves /media/interstitial-clip.mp4: eight seconds of
  colour bars with a tone that the build made with GStreamer (no clip is kept in the fixtures).

Counting sinks
  Every path under /sink/ (say /sink/impression?creative=banner), and /csi, answers 204 and counts
  its hits per path and query. GET /sink-counts answers {"<path and query>": hits, ...}; the
  program prints the same counts when it stops.

  Beside a route file, "<file>.fixture.json" says how to serve it. A sidecar without a route file
  is a route of its own (with its inline body, or an empty one). Every key is optional; unknown
  keys are refused (the answer is then a 500 that says why):

  {
    "status": 200,                     HTTP status, 100 to 599
    "headers": {"X-Name": "value"},    extra response header fields
    "contentType": "application/json", instead of the one from the extension
    "body": "text",                    inline body instead of the route file
    "delayMs": 250,                    wait this long before answering
    "throttleBytesPerSecond": 1000,    send the body in slices at this rate
    "chunked": true,                   a throttled body goes chunked, with no length, its end a slice late
    "redirect": "/other/route",        redirect there (status 302 unless "status" is 3xx)
    "failure": "hang",                 "hang": never answer; "close": drop the connection unanswered;
                                       "cut": announce the body's whole length, send only the first
                                       "cutAfterBytes" of it, then close the connection; "cut-chunked":
                                       the same with a chunked body whose last chunk never comes
    "cutAfterBytes": 600               where a cut body stops (default: half of it)
  }
)";
}

} // namespace adserver
