#include "platform/net/BodyCompleteness.h"

#include "platform/net/NetworkEngine.h"
#include "platform/net/URLError.h"

#include <gio/gio.h>
#include <sys/socket.h>

namespace platform {

namespace {

void clearWeakRef(GWeakRef* reference)
{
    g_weak_ref_clear(reference);
    delete reference;
}

// Answers without a body, whatever their header fields announce.
bool hasNoBody(SoupMessage* message)
{
    auto& soup = networkEngine();
    auto status = soup.soup_message_get_status(message);
    return soup.soup_message_get_method(message) == std::string_view("HEAD") ||
           SOUP_STATUS_IS_INFORMATIONAL(status) || status == SOUP_STATUS_NO_CONTENT ||
           status == SOUP_STATUS_NOT_MODIFIED;
}

} // namespace

ConnectionSockets::~ConnectionSockets() = default;

void ConnectionSockets::watchMessage(const std::shared_ptr<ConnectionSockets>& sockets, SoupMessage* message)
{
    g_signal_connect_data(
        message, "network-event",
        G_CALLBACK(+[](SoupMessage* watched, GSocketClientEvent event, GIOStream* connection, gpointer user) {
            if (event != G_SOCKET_CLIENT_CONNECTED || !G_IS_SOCKET_CONNECTION(connection))
                return;
            (*static_cast<std::shared_ptr<ConnectionSockets>*>(user))
                ->add(networkEngine().soup_message_get_connection_id(watched),
                      g_socket_connection_get_socket(G_SOCKET_CONNECTION(connection)));
        }),
        new std::shared_ptr<ConnectionSockets>(sockets),
        [](gpointer user, GClosure*) { delete static_cast<std::shared_ptr<ConnectionSockets>*>(user); },
        GConnectFlags(0));
}

void ConnectionSockets::add(guint64 connectionId, GSocket* socket)
{
    // Connections libsoup has let go of are forgotten as new ones come.
    std::erase_if(m_sockets, [](auto& entry) {
        GSocket* alive = G_SOCKET(g_weak_ref_get(entry.second.get()));
        bool isGone = !alive || g_socket_is_closed(alive);
        if (alive)
            g_object_unref(alive);
        return isGone;
    });
    auto* reference = new GWeakRef;
    g_weak_ref_init(reference, socket);
    m_sockets.insert_or_assign(connectionId,
                               std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>(reference, clearWeakRef));
}

bool ConnectionSockets::hasServerClosed(guint64 connectionId)
{
    auto found = m_sockets.find(connectionId);
    if (found == m_sockets.end())
        return false;
    GSocket* socket = G_SOCKET(g_weak_ref_get(found->second.get()));
    if (!socket)
        return false;
    bool closed = false;
    if (!g_socket_is_closed(socket)) {
        // A peek that finds the end of the stream: nothing is taken from libsoup's socket, and it never
        // waits.
        char byte;
        closed = recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    g_object_unref(socket);
    return closed;
}

std::optional<Error> bodyCutShortError(SoupMessage* message, ConnectionSockets& sockets, const URL& url)
{
    if (hasNoBody(message))
        return std::nullopt;
    auto& soup = networkEngine();
    auto* headers = soup.soup_message_get_response_headers(message);
    switch (soup.soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_CONTENT_LENGTH: {
        // Counted on the wire, before any content coding is undone, as the length is announced.
        auto received = soup.soup_message_metrics_get_response_body_bytes_received(
            soup.soup_message_get_metrics(message));
        if (received >= static_cast<guint64>(soup.soup_message_headers_get_content_length(headers)))
            return std::nullopt;
        break;
    }
    case SOUP_ENCODING_CHUNKED:
        // A server that said it would keep the connection and closed it has not sent the last chunk.
        // FIXME: a chunked body cut at a chunk's end under "Connection: close" still passes for whole;
        // libsoup 3.2 shows nothing that tells it from one that ended with its last chunk.
        if (!soup.soup_message_is_keepalive(message) ||
            !sockets.hasServerClosed(soup.soup_message_get_connection_id(message)))
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    return makeURLError(URLErrorCode::NetworkConnectionLost, &url,
                        "The connection ended before the whole body the server announced had come.");
}

} // namespace platform
