#pragma once

// Watches the process's URL loads for those made for an ad view's document (their main document is
// one the ad URL stash knows): each is recorded in the stash, and those that must be intercepted are
// loaded by the protocol itself, so their response and body reach the stash and the network logger.
// An ad's request for "mraid.js" is answered with the SDK's own implementation of its kind, under the
// requested URL and never cached. Intercepted loads carry a mark, so the protocol never takes its own
// load again; a redirect goes back to the loading system without the mark, which asks again.
//
// The web views' own loads do not pass through here (neither engine lets the app answer or watch its
// http(s) loads from the app's process); the ad view reports what its web view tells of each load to
// the stash instead.
//
// Registered once for the process by DVARegisterURLProtocol. Main thread, as the platform asks.

#include "platform/net/URLProtocol.h"

namespace ads {

class DVAURLProtocol final : public platform::URLProtocol {
public:
    // The request property that marks a load as the protocol's own.
    static constexpr const char* kHandledRequestKey = "com.doruva.ads.dvaurlprotocol";

    bool canHandle(const platform::URLRequest&) const override;
    std::unique_ptr<platform::URLProtocolLoad> startLoading(const platform::URLRequest&,
                                                            platform::URLProtocolClient) override;
};

// Registers the protocol the first time; later calls do nothing.
void DVARegisterURLProtocol();

} // namespace ads
