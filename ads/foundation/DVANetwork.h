#pragma once

// The device's network state for ad requests and telemetry: reachability and the kind of
// interface, the cellular radio technology and carrier codes (none on a desktop), and the browser
// user agent the SDK sends with its own requests. Watches the platform's reachability and radio
// changes and answers from its cached state.
//
// One process-wide instance; every method may be called from any thread. Every field lives on the
// "network" serial queue: reads are synchronous, writes asynchronous.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/services/TelephonyNetworkInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVANetwork : public std::enable_shared_from_this<DVANetwork> {
    struct PrivateTag {};

public:
    enum NetworkType : int64_t {
        kDVANetworkTypeUnknown = 0,
        kDVANetworkTypeNotReachable = 1,
        kDVANetworkTypeNonCellular = 2,
        kDVANetworkTypeCellular = 3,
    };

    static DVANetwork& sharedInstance();
    // Not yet watching anything (tests drive it directly).
    static std::shared_ptr<DVANetwork> create();
    explicit DVANetwork(PrivateTag);
    ~DVANetwork();

    // Follows the platform's reachability (taking a first reading, since a desktop may never change)
    // and radio-technology notifications. Does nothing below OS 7.0.
    void enableRadioAccessTechnologyChecking();

    // Reachability flags with the platform's bits: IsWWAN (0x40000) → cellular, else Reachable (2)
    // → non-cellular, else not reachable.
    void setNetworkTypeFromFlags(uint32_t flags);
    void setNetworkType(int64_t type);
    void setRadioAccessTechnology(std::optional<std::string> technology);

    // "net", "net_last", "cellular_country_code", "cellular_network_code", "ios_radio",
    // "ios_radio_last"; absent values are left out.
    platform::Dictionary requestDictionary() const;

    std::string userAgentString() const;
    // The first non-empty user agent learned stays for the life of the process.
    void setUserAgentString(std::string_view userAgent);

private:
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    int64_t m_networkType GUARDED_BY(*m_lockQueue){kDVANetworkTypeUnknown};
    int64_t m_lastKnownNetworkType GUARDED_BY(*m_lockQueue){kDVANetworkTypeUnknown};
    std::optional<platform::TelephonyNetworkInfo> m_telephonyNetworkInfo GUARDED_BY(*m_lockQueue);
    std::optional<std::string> m_radioAccessTechnology GUARDED_BY(*m_lockQueue);
    std::optional<std::string> m_lastKnownRadioAccessTechnology GUARDED_BY(*m_lockQueue);
    std::string m_userAgentString GUARDED_BY(*m_lockQueue);
    // Set by the first caller with a non-empty user agent, which alone hands it to the queue.
    std::atomic<bool> m_hasLearnedUserAgentString{false};

    std::unique_ptr<platform::ObserverToken> m_reachabilityObserver;
    std::unique_ptr<platform::ObserverToken> m_radioAccessTechnologyChangeObserver;
};

} // namespace ads
