#include "platform/net/NetworkProtocol.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/net/BodyCompleteness.h"
#include "platform/net/NetworkEngine.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/URLError.h"
#include "platform/net/URLErrorPrivate.h"
#include "platform/runloop/MainThread.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <array>
#include <atomic>

namespace platform {

namespace {

constexpr gsize readChunkSize = 64 * 1024;
constexpr auto httpURIFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

bool isHTTPScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

} // namespace

// The libsoup session of one protocol and its connections' sockets, made on the network thread at the
// first load. Shared by the protocol and its loads in flight; the last owner may let go on any thread.
class NetworkSession {
public:
    explicit NetworkSession(NetworkThread& thread) : thread(thread) {}
    ~NetworkSession()
    {
        if (m_session)
            thread.post([session = m_session] { g_object_unref(session); });
    }
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    SoupSession* session() REQUIRES(thread)
    {
        if (!m_session) {
            auto& soup = networkEngine();
            m_session = soup.soup_session_new();
            soup.soup_session_add_feature_by_type(m_session, soup.soup_cookie_jar_get_type());
            m_sockets = std::make_shared<ConnectionSockets>();
        }
        return m_session;
    }
    const std::shared_ptr<ConnectionSockets>& sockets() REQUIRES(thread)
    {
        session();
        return m_sockets;
    }

    NetworkThread& thread;

private:
    SoupSession* m_session GUARDED_BY(thread) = nullptr;
    std::shared_ptr<ConnectionSockets> m_sockets GUARDED_BY(thread);
};

namespace {

// Bytes read but not yet handed to the client on the main thread. Past this the network thread stops
// reading until the client catches up, so a busy main thread is never buried under a fast body.
constexpr std::size_t maximumBytesInFlight = 4 * readChunkSize;

// One network load, shared by the handle the task holds, the GIO callbacks in flight and the steps on
// their way to the main thread (each keeps it alive, so a stopped load is never freed under one of them).
// libsoup's objects live on the network thread; the client is used on the main thread only.
struct LoadState {
    LoadState(URLRequest request, URLProtocolClient client, std::shared_ptr<NetworkSession> session)
        : request(std::move(request)), client(std::move(client)), session(std::move(session)),
          cancellable(g_cancellable_new())
    {
    }
    ~LoadState()
    {
        g_object_unref(cancellable);
        // A stream let go of hands its connection back to the session: on the network thread only.
        if (stream || message)
            session->thread.post([stream = stream, message = message] {
                if (stream)
                    g_object_unref(stream);
                if (message)
                    g_object_unref(message);
            });
    }
    LoadState(const LoadState&) = delete;
    LoadState& operator=(const LoadState&) = delete;

    // Counts a chunk sent towards the client; false when reading must wait for the client to take some.
    bool noteChunkSent(std::size_t size) EXCLUDES(flowMutex)
    {
        MutexLocker lock(flowMutex);
        bytesInFlight += size;
        isReadingPaused = bytesInFlight >= maximumBytesInFlight;
        return !isReadingPaused;
    }
    // Counts a chunk the client has taken; true when reading had waited and may go on now.
    bool noteChunkTaken(std::size_t size) EXCLUDES(flowMutex)
    {
        MutexLocker lock(flowMutex);
        bytesInFlight -= size;
        if (!isReadingPaused || bytesInFlight >= maximumBytesInFlight)
            return false;
        isReadingPaused = false;
        return true;
    }

    const URLRequest request;
    URLProtocolClient client;
    const std::shared_ptr<NetworkSession> session;
    GCancellable* const cancellable;
    SoupMessage* message GUARDED_BY(session->thread) = nullptr;
    GInputStream* stream GUARDED_BY(session->thread) = nullptr;
    // Set when the load is no longer wanted: steps not yet taken to the client are dropped.
    std::atomic<bool> stopped{false};
    Mutex flowMutex;
    std::size_t bytesInFlight GUARDED_BY(flowMutex) = 0;
    bool isReadingPaused GUARDED_BY(flowMutex) = false;
};

using SharedLoadState = std::shared_ptr<LoadState>;

class NetworkLoad final : public URLProtocolLoad {
public:
    explicit NetworkLoad(SharedLoadState state) : m_state(std::move(state)) {}
    ~NetworkLoad() override
    {
        m_state->stopped = true;
        // libsoup hears of it on its own thread, where its cancellation handlers may touch the session.
        m_state->session->thread.post([state = m_state] { g_cancellable_cancel(state->cancellable); });
    }

private:
    SharedLoadState m_state;
};

gpointer keepAlive(const SharedLoadState& state)
{
    return new SharedLoadState(state);
}

SharedLoadState takeKeptAlive(gpointer userData)
{
    std::unique_ptr<SharedLoadState> holder(static_cast<SharedLoadState*>(userData));
    return std::move(*holder);
}

// Takes a step of the load to its client on the main thread, unless the load has stopped by then.
void toClient(const SharedLoadState& state, std::function<void(const SharedLoadState&)> step)
{
    DispatchQueue::main().async([state, step = std::move(step)] {
        if (!state->stopped)
            step(state);
    });
}

void fail(const SharedLoadState& state, const GError& error)
{
    auto urlError = makeURLError(urlErrorCodeForGError(error), &state->request.url(), error.message);
    toClient(state, [urlError = std::move(urlError)](const SharedLoadState& load) {
        load->client.didFailWithError(urlError);
    });
}

HTTPHeaderFields responseHeaderFields(SoupMessage* message)
{
    HTTPHeaderFields fields;
    auto& soup = networkEngine();
    soup.soup_message_headers_foreach(
        soup.soup_message_get_response_headers(message),
        [](const char* name, const char* value, gpointer userData) {
            static_cast<HTTPHeaderFields*>(userData)->add(name, value);
        },
        &fields);
    return fields;
}

bool isFollowedRedirect(int statusCode)
{
    constexpr std::array codes{301, 302, 303, 307, 308};
    return std::ranges::find(codes, statusCode) != codes.end();
}

bool hasSameOrigin(const URL& first, const URL& second)
{
    return first.scheme() == second.scheme() && first.host() == second.host() &&
           first.port() == second.port();
}

// The request a redirect leads to, following the rules browsers keep: 303, and 301/302 after a POST, become
// a GET without a body; 307 and 308 repeat the request as it was. Credentials never go to another origin.
ErrorOr<URLRequest> redirectedRequest(const URLRequest& request, int statusCode, const std::string& location)
{
    GError* error = nullptr;
    char* resolved = g_uri_resolve_relative(request.url().absoluteString().c_str(), location.c_str(),
                                            httpURIFlags, &error);
    if (!resolved) {
        auto description = std::string("The redirect location is not a valid URL: ") + error->message;
        g_error_free(error);
        return makeURLError(URLErrorCode::BadServerResponse, &request.url(), description);
    }
    auto target = URL::parse(resolved);
    g_free(resolved);
    if (target.isError())
        return makeURLError(URLErrorCode::BadServerResponse, &request.url(),
                            target.error().localizedDescription());

    URLRequest next = request;
    next.setURL(target.releaseValue());
    bool becomesGet = (statusCode == 303 && request.httpMethod() != "HEAD") ||
                      ((statusCode == 301 || statusCode == 302) && request.httpMethod() == "POST");
    if (becomesGet) {
        next.setHTTPMethod("GET");
        next.setHTTPBody({});
        next.removeHTTPHeaderField("Content-Type");
    }
    if (!hasSameOrigin(request.url(), next.url()))
        next.removeHTTPHeaderField("Authorization");
    return next;
}

void readNextChunk(const SharedLoadState& state);

void didReadChunk(GObject* source, GAsyncResult* result, gpointer userData)
{
    auto state = takeKeptAlive(userData);
    state->session->thread.assertIsCurrent(__func__);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (state->stopped) {
        g_clear_error(&error);
        if (bytes)
            g_bytes_unref(bytes);
        return;
    }
    if (!bytes) {
        fail(state, *error);
        g_error_free(error);
        return;
    }
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    Data chunk(data, data + size);
    g_bytes_unref(bytes);
    if (size == 0) {
        auto cut = bodyCutShortError(state->message, *state->session->sockets(), state->request.url());
        toClient(state, [cut = std::move(cut)](const SharedLoadState& load) {
            if (cut)
                load->client.didFailWithError(*cut);
            else
                load->client.didFinishLoading();
        });
        return;
    }
    bool mayReadOn = state->noteChunkSent(size);
    toClient(state, [chunk = std::move(chunk), size](const SharedLoadState& load) mutable {
        load->client.didLoadData(std::move(chunk));
        if (load->noteChunkTaken(size))
            load->session->thread.post([load] {
                if (!load->stopped)
                    readNextChunk(load);
            });
    });
    if (mayReadOn)
        readNextChunk(state);
}

void readNextChunk(const SharedLoadState& state)
{
    state->session->thread.assertIsCurrent(__func__);
    g_input_stream_read_bytes_async(state->stream, readChunkSize, G_PRIORITY_DEFAULT, state->cancellable,
                                    didReadChunk, keepAlive(state));
}

void didSend(GObject*, GAsyncResult* result, gpointer userData)
{
    auto state = takeKeptAlive(userData);
    state->session->thread.assertIsCurrent(__func__);
    GError* error = nullptr;
    auto& soup = networkEngine();
    GInputStream* stream = soup.soup_session_send_finish(state->session->session(), result, &error);
    if (state->stopped) {
        g_clear_error(&error);
        g_clear_object(&stream);
        return;
    }
    if (!stream) {
        fail(state, *error);
        g_error_free(error);
        return;
    }
    state->stream = stream;

    int statusCode = static_cast<int>(soup.soup_message_get_status(state->message));
    HTTPURLResponse response(state->request.url(), statusCode, responseHeaderFields(state->message));
    auto location = response.valueForHTTPHeaderField("Location");
    if (isFollowedRedirect(statusCode) && location) {
        auto next = redirectedRequest(state->request, statusCode, *location);
        toClient(state,
                 [next = std::move(next), response = std::move(response)](const SharedLoadState& load) {
                     if (next.isError())
                         load->client.didFailWithError(next.error());
                     else
                         load->client.wasRedirectedToRequest(next.value(), response);
                 });
        return;
    }
    toClient(state, [response = std::move(response)](const SharedLoadState& load) {
        load->client.didReceiveResponse(response);
    });
    readNextChunk(state);
}

std::optional<std::string> firstInvalidField(const URLRequest& request)
{
    if (!HTTPHeaderFields::isValidName(request.httpMethod()))
        return "method “" + request.httpMethod() + "”";
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (!HTTPHeaderFields::isValidName(name) || !HTTPHeaderFields::isValidValue(value))
            return "header field “" + name + "”";
    }
    return std::nullopt;
}

// The loader sets these itself from the body and the URL; a caller's copy would contradict it.
bool isReservedHeaderField(std::string_view name)
{
    return HTTPHeaderFields::namesEqual(name, "Content-Length") || HTTPHeaderFields::namesEqual(name, "Host");
}

// Builds the load's message and sends it, on the network thread.
void send(const SharedLoadState& state, GUri* uri)
{
    state->session->thread.assertIsCurrent(__func__);
    const URLRequest& request = state->request;
    auto& soup = networkEngine();
    state->message = soup.soup_message_new_from_uri(request.httpMethod().c_str(), uri);
    g_uri_unref(uri);

    // The metrics count the body's bytes on the wire, which tell a cut body from a whole one.
    soup.soup_message_add_flags(state->message,
                                SoupMessageFlags(SOUP_MESSAGE_NO_REDIRECT | SOUP_MESSAGE_COLLECT_METRICS));
    ConnectionSockets::watchMessage(state->session->sockets(), state->message);
    if (!request.httpShouldHandleCookies())
        soup.soup_message_disable_feature(state->message, soup.soup_cookie_jar_get_type());
    auto* headers = soup.soup_message_get_request_headers(state->message);
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (!isReservedHeaderField(name))
            soup.soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!request.httpBody().empty()) {
        GBytes* body = g_bytes_new(request.httpBody().data(), request.httpBody().size());
        soup.soup_message_set_request_body_from_bytes(state->message, nullptr, body);
        g_bytes_unref(body);
    }
    soup.soup_session_send_async(state->session->session(), state->message, G_PRIORITY_DEFAULT,
                                 state->cancellable, didSend, keepAlive(state));
}

} // namespace

NetworkProtocol::NetworkProtocol() = default;

NetworkProtocol::~NetworkProtocol() = default;

bool NetworkProtocol::canHandle(const URLRequest& request) const
{
    return isHTTPScheme(request.url().scheme());
}

std::unique_ptr<URLProtocolLoad> NetworkProtocol::startLoading(const URLRequest& request,
                                                               URLProtocolClient client)
{
    MAIN_THREAD_ONLY();
    if (auto invalid = firstInvalidField(request)) {
        client.didFailWithError(makeURLError(URLErrorCode::BadURL, &request.url(),
                                             "The request has an invalid " + *invalid + "."));
        return nullptr;
    }
    GError* error = nullptr;
    GUri* uri = g_uri_parse(request.url().absoluteString().c_str(), httpURIFlags, &error);
    if (!uri || !g_uri_get_host(uri) || !*g_uri_get_host(uri)) {
        client.didFailWithError(makeURLError(URLErrorCode::BadURL, &request.url()));
        g_clear_error(&error);
        if (uri)
            g_uri_unref(uri);
        return nullptr;
    }
    if (!m_session)
        m_session = std::make_shared<NetworkSession>(NetworkThread::shared());
    auto state = std::make_shared<LoadState>(request, std::move(client), m_session);
    state->session->thread.post([state, uri] {
        if (state->stopped) {
            g_uri_unref(uri);
            return;
        }
        // Normally loaded by now: the app's launch warms the network stack up, libsoup with it. While
        // that warm-up is still loading it (seconds on a busy machine) the network thread waits for it
        // here, and the main thread goes on.
        if (auto engine = loadNetworkEngine(); engine.isError()) {
            g_uri_unref(uri);
            auto failure = makeURLError(URLErrorCode::Unknown, &state->request.url(),
                                        engine.error().localizedDescription());
            toClient(state,
                     [failure](const SharedLoadState& load) { load->client.didFailWithError(failure); });
            return;
        }
        send(state, uri);
    });
    return std::make_unique<NetworkLoad>(std::move(state));
}

} // namespace platform
