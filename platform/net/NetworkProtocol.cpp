#include "platform/net/NetworkProtocol.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/BodyCompleteness.h"
#include "platform/net/URLError.h"
#include "platform/net/URLErrorPrivate.h"
#include "platform/runloop/MainThread.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <array>

namespace platform {

namespace {

constexpr gsize readChunkSize = 64 * 1024;
constexpr auto httpURIFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

bool isHTTPScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

// One network load, shared by the handle the task holds and the GIO callbacks in flight (each callback
// keeps it alive, so a stopped load is never freed under a pending callback).
struct LoadState {
    LoadState(URLRequest request, URLProtocolClient client, std::shared_ptr<ConnectionSockets> sockets)
        : request(std::move(request)), client(std::move(client)), sockets(std::move(sockets)),
          cancellable(g_cancellable_new())
    {
    }
    ~LoadState()
    {
        g_clear_object(&stream);
        g_clear_object(&message);
        g_object_unref(cancellable);
    }
    LoadState(const LoadState&) = delete;
    LoadState& operator=(const LoadState&) = delete;

    URLRequest request;
    URLProtocolClient client;
    std::shared_ptr<ConnectionSockets> sockets;
    GCancellable* cancellable{nullptr};
    SoupMessage* message{nullptr};
    GInputStream* stream{nullptr};
    bool stopped{false};
};

using SharedLoadState = std::shared_ptr<LoadState>;

class NetworkLoad final : public URLProtocolLoad {
public:
    explicit NetworkLoad(SharedLoadState state) : m_state(std::move(state)) {}
    ~NetworkLoad() override
    {
        m_state->stopped = true;
        g_cancellable_cancel(m_state->cancellable);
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

void fail(LoadState& state, const GError& error)
{
    state.client.didFailWithError(
        makeURLError(urlErrorCodeForGError(error), &state.request.url(), error.message));
}

HTTPHeaderFields responseHeaderFields(SoupMessage* message)
{
    HTTPHeaderFields fields;
    soup_message_headers_foreach(
        soup_message_get_response_headers(message),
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
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (state->stopped) {
        g_clear_error(&error);
        if (bytes)
            g_bytes_unref(bytes);
        return;
    }
    if (!bytes) {
        fail(*state, *error);
        g_error_free(error);
        return;
    }
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    if (size == 0) {
        g_bytes_unref(bytes);
        if (auto cut = bodyCutShortError(state->message, *state->sockets, state->request.url()))
            return state->client.didFailWithError(std::move(*cut));
        state->client.didFinishLoading();
        return;
    }
    state->client.didLoadData({data, size});
    g_bytes_unref(bytes);
    readNextChunk(state);
}

void readNextChunk(const SharedLoadState& state)
{
    g_input_stream_read_bytes_async(state->stream, readChunkSize, G_PRIORITY_DEFAULT, state->cancellable,
                                    didReadChunk, keepAlive(state));
}

void didSend(GObject* source, GAsyncResult* result, gpointer userData)
{
    auto state = takeKeptAlive(userData);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (state->stopped) {
        g_clear_error(&error);
        g_clear_object(&stream);
        return;
    }
    if (!stream) {
        fail(*state, *error);
        g_error_free(error);
        return;
    }
    state->stream = stream;

    int statusCode = static_cast<int>(soup_message_get_status(state->message));
    HTTPURLResponse response(state->request.url(), statusCode, responseHeaderFields(state->message));
    auto location = response.valueForHTTPHeaderField("Location");
    if (isFollowedRedirect(statusCode) && location) {
        auto next = redirectedRequest(state->request, statusCode, *location);
        if (next.isError()) {
            state->client.didFailWithError(next.releaseError());
            return;
        }
        state->client.wasRedirectedToRequest(next.releaseValue(), std::move(response));
        return;
    }
    state->client.didReceiveResponse(std::move(response));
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

} // namespace

NetworkProtocol::NetworkProtocol() = default;

NetworkProtocol::~NetworkProtocol()
{
    if (!m_session)
        return;
    // libsoup sessions belong to the main context; the last owner may let go on another thread.
    runOnMainThread([session = m_session] { g_object_unref(session); });
}

SoupSession* NetworkProtocol::session()
{
    if (!m_session) {
        m_session = soup_session_new();
        soup_session_add_feature_by_type(m_session, SOUP_TYPE_COOKIE_JAR);
        m_connectionSockets = std::make_shared<ConnectionSockets>();
    }
    return m_session;
}

bool NetworkProtocol::canHandle(const URLRequest& request) const
{
    return isHTTPScheme(request.url().scheme());
}

std::unique_ptr<URLProtocolLoad> NetworkProtocol::startLoading(const URLRequest& request,
                                                               URLProtocolClient client)
{
    MAIN_THREAD_ONLY();
    auto* soupSession = session();
    auto state = std::make_shared<LoadState>(request, std::move(client), m_connectionSockets);
    if (auto invalid = firstInvalidField(request)) {
        state->client.didFailWithError(makeURLError(URLErrorCode::BadURL, &request.url(),
                                                    "The request has an invalid " + *invalid + "."));
        return nullptr;
    }
    GError* error = nullptr;
    GUri* uri = g_uri_parse(request.url().absoluteString().c_str(), httpURIFlags, &error);
    if (!uri || !g_uri_get_host(uri) || !*g_uri_get_host(uri)) {
        state->client.didFailWithError(makeURLError(URLErrorCode::BadURL, &request.url()));
        g_clear_error(&error);
        if (uri)
            g_uri_unref(uri);
        return nullptr;
    }
    state->message = soup_message_new_from_uri(request.httpMethod().c_str(), uri);
    g_uri_unref(uri);

    // The metrics count the body's bytes on the wire, which tell a cut body from a whole one.
    soup_message_add_flags(state->message,
                           SoupMessageFlags(SOUP_MESSAGE_NO_REDIRECT | SOUP_MESSAGE_COLLECT_METRICS));
    ConnectionSockets::watchMessage(m_connectionSockets, state->message);
    if (!request.httpShouldHandleCookies())
        soup_message_disable_feature(state->message, SOUP_TYPE_COOKIE_JAR);
    auto* headers = soup_message_get_request_headers(state->message);
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (!isReservedHeaderField(name))
            soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!request.httpBody().empty()) {
        GBytes* body = g_bytes_new(request.httpBody().data(), request.httpBody().size());
        soup_message_set_request_body_from_bytes(state->message, nullptr, body);
        g_bytes_unref(body);
    }
    soup_session_send_async(soupSession, state->message, G_PRIORITY_DEFAULT, state->cancellable, didSend,
                            keepAlive(state));
    return std::make_unique<NetworkLoad>(std::move(state));
}

} // namespace platform
