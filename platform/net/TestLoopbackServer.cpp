#include "platform/net/TestLoopbackServer.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// Self-signed for 127.0.0.1 and trusted by nobody, so a verifying client must refuse it.
constexpr const char* untrustedCertificateAndKey = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUQekAIEGXsnTD1VlZPXOc/KAEQcgwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMjE4NDEyMVoYDzIxMjYxMTE4
MTg0MTIxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAS/ujpN9uKThkz+NxNP2JOGOz6uWsw1Fs1DELI5gBY9aJ7btgviJDiq
0+/FVkrjebbv7cpo+h2o2dg2QJzSgAT1o2QwYjAdBgNVHQ4EFgQUfq8V4WkruJd0
8P5vwjI6qo6R4wMwHwYDVR0jBBgwFoAUfq8V4WkruJd08P5vwjI6qo6R4wMwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
ID8w3i1s2Rwkm032nHeBaUJr1YkLuwWzDEUXCmM6gqWVAiEAw9fO6uiTTFkRJAiy
+Mb9/XyO3QvP0QARMketcfPhlss=
-----END CERTIFICATE-----
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgIFlOKYWaEpZwPp3o
vgSB6Vhe9rU1SRCpvhL/Xn/bFeehRANCAAS/ujpN9uKThkz+NxNP2JOGOz6uWsw1
Fs1DELI5gBY9aJ7btgviJDiq0+/FVkrjebbv7cpo+h2o2dg2QJzSgAT1
-----END PRIVATE KEY-----
)";

void setBody(SoupServerMessage* message, int status, const std::string& body,
             const char* contentType = "text/plain")
{
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    soup_server_message_set_response(message, contentType, SOUP_MEMORY_COPY, body.data(), body.size());
}

std::string requestField(SoupServerMessage* message, const char* name)
{
    const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
    return value ? value : "none";
}

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

TestLoopbackServer::TestLoopbackServer(Scheme scheme)
{
    LoopbackServer::Options options;
    if (scheme == Scheme::HTTPS)
        options.certificateAndKeyPEM = untrustedCertificateAndKey;
    auto started = LoopbackServer::start(std::move(options), [this](SoupServerMessage* message) {
        handleRequest(message, g_uri_get_path(soup_server_message_get_uri(message)));
    });
    if (started.isError()) {
        // A fixture that cannot start is a broken test machine; say why and stop.
        g_printerr("TestLoopbackServer: %s\n", started.error().localizedDescription().c_str());
        std::abort();
    }
    m_listener = started.releaseValue();
}

TestLoopbackServer::~TestLoopbackServer()
{
    g_clear_object(&m_trickle);
}

void TestLoopbackServer::sendTrickleChunk(const std::string& chunk)
{
    if (!m_trickle)
        return;
    soup_message_body_append(soup_server_message_get_response_body(m_trickle), SOUP_MEMORY_COPY, chunk.data(),
                             chunk.size());
    soup_server_message_unpause(m_trickle);
}

void TestLoopbackServer::endTrickle()
{
    if (!m_trickle)
        return;
    soup_message_body_complete(soup_server_message_get_response_body(m_trickle));
    soup_server_message_unpause(m_trickle);
}

std::string TestLoopbackServer::url(const std::string& path) const
{
    return m_listener->url(path);
}

void TestLoopbackServer::handleRequest(SoupServerMessage* message, std::string_view route)
{
    m_requestedPaths.emplace_back(route);
    auto* responseFields = soup_server_message_get_response_headers(message);

    if (hasPrefix(route, "/status/")) {
        auto code = std::atoi(std::string(route.substr(8)).c_str());
        setBody(message, code, "status " + std::to_string(code));
    } else if (route == "/echo") {
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        soup_message_headers_append(responseFields, "X-Method", soup_server_message_get_method(message));
        soup_message_headers_append(responseFields, "X-Test-Header",
                                    requestField(message, "X-Test-Header").c_str());
        soup_message_headers_append(responseFields, "X-Cookie", requestField(message, "Cookie").c_str());
        soup_message_headers_append(responseFields, "X-Authorization",
                                    requestField(message, "Authorization").c_str());
        setBody(message, 200,
                std::string(body->data ? body->data : "", static_cast<std::size_t>(body->length)),
                "text/plain; charset=utf-8");
    } else if (route == "/typed") {
        soup_message_headers_append(responseFields, "X-Custom-Field", "present");
        setBody(message, 200, "hello", "text/html; charset=\"ISO-8859-1\"");
    } else if (hasPrefix(route, "/redirect/")) {
        auto remaining = std::atoi(std::string(route.substr(10)).c_str());
        if (remaining <= 0)
            setBody(message, 200, "arrived");
        else
            soup_server_message_set_redirect(message, 302,
                                             ("/redirect/" + std::to_string(remaining - 1)).c_str());
    } else if (hasPrefix(route, "/redirect-with/")) {
        auto code = std::atoi(std::string(route.substr(15)).c_str());
        soup_server_message_set_redirect(message, static_cast<guint>(code), "/echo");
    } else if (hasPrefix(route, "/redirect-to-host/")) {
        auto target =
            "http://" + std::string(route.substr(18)) + ":" + std::to_string(m_listener->port()) + "/echo";
        soup_server_message_set_redirect(message, 307, target.c_str());
    } else if (route == "/set-cookie") {
        soup_message_headers_append(responseFields, "Set-Cookie", "flavour=plum; Path=/");
        setBody(message, 200, "cookie set");
    } else if (route == "/hang") {
        ++m_hangingRequestCount;
        soup_server_message_pause(message);
    } else if (route == "/trickle") {
        soup_server_message_set_status(message, 200, nullptr);
        soup_message_headers_set_encoding(responseFields, SOUP_ENCODING_CHUNKED);
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, "first",
                                 5);
        g_clear_object(&m_trickle);
        m_trickle = SOUP_SERVER_MESSAGE(g_object_ref(message));
    } else {
        setBody(message, 404, "no such route");
    }
}

} // namespace platform
