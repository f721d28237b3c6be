#pragma once

// TestLoopbackServer is the HTTP server the net tests talk to: a LoopbackServer on a port the system
// picks, serving a few fixed routes (below). With Scheme::HTTPS it serves TLS with a self-signed
// certificate that clients must refuse. It records the paths it was asked for. Test support
// (platform_net_testsupport); owned by a test, main thread only.
//
// Routes:
//   /status/<code>       answers <code> with the body "status <code>"
//   /echo                answers 200 with the request body; "X-Method", "X-Test-Header", "X-Cookie" and
//                        "X-Authorization" report the method and those request fields ("none" when absent)
//   /typed               answers "hello" as text/html in ISO-8859-1, with "X-Custom-Field: present"
//   /redirect/<n>        302 to /redirect/<n-1>; /redirect/0 answers "arrived"
//   /redirect-with/<code> redirects with <code> to /echo
//   /redirect-to-host/<host>  307 to /echo on this port of <host>
//   /set-cookie          sets the cookie "flavour=plum"
//   /hang                never answers
//   /trickle             answers 200 and the chunk "first", then one chunk per sendTrickleChunk(), until
//                        endTrickle() sends the last chunk

#include "platform/net/LoopbackServer.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TestLoopbackServer {
public:
    enum class Scheme { HTTP, HTTPS };

    explicit TestLoopbackServer(Scheme = Scheme::HTTP);
    ~TestLoopbackServer();

    TestLoopbackServer(const TestLoopbackServer&) = delete;
    TestLoopbackServer& operator=(const TestLoopbackServer&) = delete;

    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;
    const std::vector<std::string>& requestedPaths() const { return m_requestedPaths; }
    int hangingRequestCount() const { return m_hangingRequestCount; }
    // Sends one more chunk of the latest /trickle response.
    void sendTrickleChunk(const std::string&);
    // Ends the latest /trickle response with its last chunk.
    void endTrickle();

private:
    void handleRequest(SoupServerMessage*, std::string_view path);

    std::unique_ptr<LoopbackServer> m_listener;
    std::vector<std::string> m_requestedPaths;
    int m_hangingRequestCount{0};
    SoupServerMessage* m_trickle{nullptr};
};

} // namespace platform
