#pragma once

// LoopbackServer: an HTTP server on 127.0.0.1 (never any other address), on a port the caller names or
// the system picks, speaking https when given a certificate. What it answers is its owner's: every
// request goes to the handler, which answers through libsoup. The one listener under the net tests'
// server (TestLoopbackServer) and the loopback ad server (tools/adserver).
//
// Test support (platform_net_testsupport), for tests and tools. Owned by its starter; main thread only
// (it serves from the main loop).

#include "platform/foundation/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace platform {

class LoopbackServer {
public:
    using Handler = std::function<void(SoupServerMessage*)>;

    struct Options {
        // Zero lets the system choose.
        std::uint16_t port{0};
        // A PEM certificate followed by its private key: the server then speaks https only.
        std::optional<std::string> certificateAndKeyPEM;
    };

    static ErrorOr<std::unique_ptr<LoopbackServer>> start(Options, Handler);
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https), without a trailing slash.
    const std::string& baseURL() const { return m_baseURL; }
    // baseURL() followed by `path`, which starts with a slash.
    std::string url(std::string_view path) const { return m_baseURL + std::string(path); }

private:
    explicit LoopbackServer(Handler);
    ErrorOr<void> listen(const Options&);

    Handler m_handler;
    SoupServer* m_server{nullptr};
    std::uint16_t m_port{0};
    std::string m_baseURL;
};

} // namespace platform
