#include "platform/net/LoopbackServer.h"

#include <libsoup/soup.h>

namespace platform {

namespace {

constexpr const char* loopbackErrorDomain = "LoopbackServer";

Error glibError(GError* error, const char* step)
{
    // A null GError still yields an error, with code 1 and "failed"; g_clear_error then frees the
    // GError this function took over.
    Error result(loopbackErrorDomain, error ? error->code : 1,
                 std::string(step) + ": " + (error ? error->message : "failed"));
    g_clear_error(&error);
    return result;
}

} // namespace

ErrorOr<std::unique_ptr<LoopbackServer>> LoopbackServer::start(Options options, Handler handler)
{
    std::unique_ptr<LoopbackServer> server(new LoopbackServer(std::move(handler)));
    // On failure the unique_ptr destroys the half-set-up server, whose destructor releases
    // m_server if it was created.
    TRY(server->listen(options));
    return server;
}

LoopbackServer::LoopbackServer(Handler handler) : m_handler(std::move(handler)) {}

LoopbackServer::~LoopbackServer()
{
    if (!m_server)
        return;
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
}

ErrorOr<void> LoopbackServer::listen(const Options& options)
{
    GError* error = nullptr;
    const bool secure = options.certificateAndKeyPEM.has_value();
    if (secure) {
        GTlsCertificate* certificate =
            g_tls_certificate_new_from_pem(options.certificateAndKeyPEM->c_str(), -1, &error);
        if (!certificate)
            return glibError(error, "reading the certificate");
        // The property keeps its own reference to the certificate, so ours is released right
        // after.
        m_server = soup_server_new("tls-certificate", certificate, nullptr);
        g_object_unref(certificate);
    } else {
        m_server = soup_server_new(nullptr, nullptr);
    }
    soup_server_add_handler(
        m_server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer server) {
            static_cast<LoopbackServer*>(server)->m_handler(message);
        },
        this, nullptr);

    // Loopback only, whatever the caller asks: what these servers answer is for this machine alone.
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick; the chosen port is read back from the server's URIs below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, options.port);
    g_object_unref(loopback);
    const bool listening = soup_server_listen(
        m_server, address, secure ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0), &error);
    g_object_unref(address);
    if (!listening)
        return glibError(error, "listening on 127.0.0.1");

    GSList* uris = soup_server_get_uris(m_server);
    if (!uris)
        return Error(loopbackErrorDomain, 2, "the server has no listening address");
    m_port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    // The caller owns the list and each GUri in it.
    g_slist_free_full(uris, [](gpointer uri) { g_uri_unref(static_cast<GUri*>(uri)); });
    m_baseURL = std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
    return {};
}

} // namespace platform
