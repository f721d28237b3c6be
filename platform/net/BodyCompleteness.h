#pragma once

// Whether a response body that libsoup ended is the whole body the server announced; private to the network
// protocol (NetworkProtocol.h). libsoup 3.2 takes two kinds of cut bodies for whole ones: a body shorter
// than its Content-Length when the answer also said the connection would close (or was HTTP/1.0), and a
// chunked body whose connection closed where the next chunk's size belongs, which it reads as the last
// chunk. A body cut short is a lost connection, never a finished response.
//
// On the network thread only (NetworkThread.h), where the session the messages go through runs.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/URL.h"

#include <glib-object.h>

#include <map>
#include <memory>
#include <optional>

typedef struct _GSocket GSocket;
typedef struct _SoupMessage SoupMessage;

namespace platform {

// The sockets of one session's connections by libsoup's connection id: libsoup tells a message which
// connection answered it, not the connection itself, and a chunked body cut at a chunk's end shows only
// as the server having closed that connection. Holds the sockets weakly, so a connection libsoup closes
// is not kept open.
class ConnectionSockets {
public:
    ConnectionSockets() = default;
    ~ConnectionSockets();
    ConnectionSockets(const ConnectionSockets&) = delete;
    ConnectionSockets& operator=(const ConnectionSockets&) = delete;

    // Watches the connections `message` opens; the message must ask for metrics (see bodyCutShortError).
    static void watchMessage(const std::shared_ptr<ConnectionSockets>&, SoupMessage*);

    // True when the server has closed the connection with this id: its end of the stream has come, though
    // no one may have read it yet.
    bool hasServerClosed(guint64 connectionId);

private:
    void add(guint64 connectionId, GSocket*);

    std::map<guint64, std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>> m_sockets;
};

// The lost-connection error when the body `message` has just ended is shorter than the server announced,
// else nothing. `message` carries SOUP_MESSAGE_COLLECT_METRICS and was watched by `sockets`.
std::optional<Error> bodyCutShortError(SoupMessage*, ConnectionSockets&, const URL&);

} // namespace platform
