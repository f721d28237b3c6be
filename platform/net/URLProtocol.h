#pragma once

// URLProtocol lets code answer requests before they reach the network. Registered protocols are asked, most
// recently registered first, about every request a URLSession loads (and again about every request a
// redirect leads to); the first whose canHandle() says yes answers it through a URLProtocolClient with a
// response and data, a redirect, or an error. A protocol that only wants to watch passes the request
// through: it marks the request with a protocol property (so it declines it the next time), loads it with a
// URLSession and forwards what comes back.
//
// Protocols are shared objects owned by whoever registers them; the registry keeps them alive until they are
// unregistered. Registration may happen on any thread; canHandle() and startLoading() are called on the main
// thread. URLProtocolClient may be used from any thread: its calls reach the load's task on the main thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform {

class URLSessionDataTask;

// The handle through which a protocol answers one load. Copyable; calls made after the load has ended (it
// finished, failed, was cancelled or timed out) are ignored, so a late answer is harmless.
class URLProtocolClient {
public:
    URLProtocolClient(std::weak_ptr<URLSessionDataTask>, std::uint64_t loadIdentifier);

    void didReceiveResponse(HTTPURLResponse) const;
    void didLoadData(std::span<const std::uint8_t>) const;
    // The same for bytes the protocol has no more use for: on the main thread a load's first chunk is kept
    // as it is, not copied.
    void didLoadData(Data&&) const;
    void didFinishLoading() const;
    void didFailWithError(Error) const;
    // The load continues with the new request, which registered protocols are asked about again.
    void wasRedirectedToRequest(URLRequest, HTTPURLResponse redirectResponse) const;

private:
    void deliver(std::function<void(URLSessionDataTask&)>) const;
    // The load's task, main thread only; null once it is gone or has moved on to another load.
    std::shared_ptr<URLSessionDataTask> currentTask() const;

    std::weak_ptr<URLSessionDataTask> m_task;
    std::uint64_t m_loadIdentifier{0};
};

// A load a protocol has started. Destroying it tells the protocol to stop (the task was cancelled, timed out
// or no longer needs the answer).
class URLProtocolLoad {
public:
    virtual ~URLProtocolLoad() = default;
};

class URLProtocol {
public:
    virtual ~URLProtocol() = default;

    virtual bool canHandle(const URLRequest&) const = 0;
    // Starts answering the request through the client; may answer before returning. Returns the load to
    // destroy when the answer is no longer wanted, or null when there is nothing to stop.
    virtual std::unique_ptr<URLProtocolLoad> startLoading(const URLRequest&, URLProtocolClient) = 0;

    static void registerProtocol(std::shared_ptr<URLProtocol>);
    static void unregisterProtocol(const std::shared_ptr<URLProtocol>&);
    // The protocol that takes the request, or null when the request goes to the network.
    static std::shared_ptr<URLProtocol> protocolForRequest(const URLRequest&);
};

} // namespace platform
