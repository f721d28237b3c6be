#pragma once

// NetworkProtocol loads http and https requests over libsoup 3 (HTTP/1.1; TLS certificates verified against
// the system's trust store through glib-networking). It is the protocol a session falls back on when no
// registered protocol takes a request; it is never registered itself. It does not follow redirects: it
// reports each one to its client, so the session can count them, ask its delegate and ask the registered
// protocols about the new request. Cookies live in the protocol's own jar and take part only in requests
// that ask for them. A body that ends before the length its answer announced, or before its last chunk,
// fails the load as a lost connection.
//
// Shared by one URLSession and its tasks; may be made and destroyed on any thread; startLoading() runs on the
// main thread. libsoup runs on the network thread (NetworkThread.h), so reading, writing, TLS and parsing
// stay off the main thread; each answer reaches the client on the main thread, in order.

#include "platform/net/URLProtocol.h"

#include <memory>

namespace platform {

class NetworkSession;

class NetworkProtocol final : public URLProtocol {
public:
    NetworkProtocol();
    ~NetworkProtocol() override;

    NetworkProtocol(const NetworkProtocol&) = delete;
    NetworkProtocol& operator=(const NetworkProtocol&) = delete;

    bool canHandle(const URLRequest&) const override;
    std::unique_ptr<URLProtocolLoad> startLoading(const URLRequest&, URLProtocolClient) override;

private:
    // Made at the first load, on the main thread; shared with the loads in flight.
    std::shared_ptr<NetworkSession> m_session;
};

} // namespace platform
