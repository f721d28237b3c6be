#pragma once

// What the foundation calls in the ads libraries built above it: the pinger, the SDK-core
// controller, the mediation adapter lookup, the singletons the early activities make and the
// host's optional shim. Each is a small interface here; the library that owns the real thing
// implements it and registers it at start-up. Whatever is not registered is simply skipped, so the
// foundation runs on its own.
//
// Registration and lookup may happen on any thread.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

class DVAPinger {
public:
    virtual ~DVAPinger() = default;
    virtual void start() = 0;
    // Sends a GET now and keeps the retry URL in the group's store until a later ping of it works.
    virtual void pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                        const std::string& retryURLString) = 0;
};

class DVASDKCoreController {
public:
    virtual ~DVASDKCoreController() = default;
    // Once the core script is loaded, runs the text the block returns (nothing when it returns none).
    virtual void
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(std::function<std::optional<std::string>()> block,
                                                           std::function<void()> completion) = 0;
};

class DVAMAdNetworkAdapterLookup {
public:
    virtual ~DVAMAdNetworkAdapterLookup() = default;
    // The names whose adapter class exists and is usable.
    virtual std::set<std::string> availableAdapterNamesInSet(const std::set<std::string>& names) = 0;
};

// The singletons and one-time registrations the early activities bring into being.
class DVAEarlyActivityServices {
public:
    virtual ~DVAEarlyActivityServices() = default;
    virtual void makeAdURLStash() = 0;
    virtual void registerURLProtocol() = 0;
    virtual bool inAppPurchaseReporterShouldBeEnabled() = 0;
    virtual void enableInAppPurchaseReporting() = 0;
    virtual void makeCrashReporter() = 0;
    virtual void makeInterstitialCache() = 0;
    virtual void makeRewardBasedVideoAd() = 0;
};

// The mediation state of the slot whose request is being counted.
class DVASlotMediationState {
public:
    virtual ~DVASlotMediationState() = default;
    virtual bool isBeingMediated() const = 0;
    virtual bool isMediating() const = 0;
};

// The optional companion the host may register: it decides when the SDK starts after launching
// and receives the SDK-core constants each time they are delivered. Absent unless registered;
// everything works without it. Its methods may be called from any thread.
class DVAShim {
public:
    virtual ~DVAShim() = default;
    // Runs the block for the given implementation, at once or later. Without an override the block
    // runs at once, as when there is no shim.
    virtual void executeForImplementationBlock(int64_t implementation, std::function<void()> block)
    {
        (void)implementation;
        block();
    }
    // The delivered SDK-core constants. Without an override they are not kept.
    virtual void storeConfiguration(const platform::Dictionary& constants) { (void)constants; }
    // Parameters of its own for every ad request (sent under "_shim"). Without an override, none.
    virtual std::optional<platform::Dictionary> requestParameters() { return std::nullopt; }
};

using DVARequestSignal = std::function<std::optional<platform::Dictionary>()>;

struct DVANeighbours {
    std::shared_ptr<DVAPinger> pinger;
    std::shared_ptr<DVASDKCoreController> sdkCoreController;
    std::shared_ptr<DVAMAdNetworkAdapterLookup> adapterLookup;
    std::shared_ptr<DVAEarlyActivityServices> earlyActivityServices;
    // The requests library's request signal: a one-entry dictionary {name: value} or nothing.
    // Main thread only.
    DVARequestSignal requestSignal{};
};

// Replaces the registered set; tests register doubles and clear them afterwards.
void DVARegisterNeighbours(DVANeighbours neighbours);
DVANeighbours DVARegisteredNeighbours();

// Null unregisters it.
void DVARegisterShim(std::shared_ptr<DVAShim> shim);
std::shared_ptr<DVAShim> DVARegisteredShim();

} // namespace ads
