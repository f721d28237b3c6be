#pragma once

// The adapter classes this process has, by name. A mediation response names the adapter classes that
// may serve each ad network; the SDK takes the first name registered here for the adapter interface,
// so a name from the network only ever selects among implementations registered in code at start-up
// (the SDK's own adapters, a publisher's custom events, test adapters in tests). Nothing is ever
// loaded by name.
//
// sharedInstance() lives for the process. Any thread: the registrations are locked.

#include "ads/foundation/DVAMAdNetworkAdapterLookup.h"
#include "ads/mediation/DVAMAdNetworkAdapter.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkAdapter.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

class DVACustomEvent;
class DVAMAdNetworkConnector;
class DVAMRewardBasedVideoAdNetworkConnector;

// The interface a registered class implements.
enum class DVAMAdapterInterface {
    AdNetworkAdapter,
    RewardBasedVideoAdNetworkAdapter,
    // A class the SDK knows by name that is no adapter (a custom event of another kind, say).
    Other,
};

// One registered class: the class side of an adapter.
struct DVAMAdapterClass {
    std::string name;
    DVAMAdapterInterface interface {
        DVAMAdapterInterface::AdNetworkAdapter
    };
    // False for an adapter written against the interface's older form, which the SDK no longer drives.
    bool implementsCurrentAPI{true};
    std::string adapterVersion;
    // The class of the network extras the adapter reads from a request; nothing when it reads none.
    std::optional<std::string> networkExtrasClassName;
    // Makes an instance for a connector; set for ad-network adapters.
    std::function<std::unique_ptr<DVAMAdNetworkAdapter>(std::weak_ptr<DVAMAdNetworkConnector>)> makeAdapter;
    // Makes an instance of a publisher's custom event (a class of interface Other).
    std::function<std::unique_ptr<DVACustomEvent>()> makeCustomEvent;
    // Makes a rewarded video instance for a rewarded connector; set for classes that serve rewarded
    // video (whichever interface the class registers as).
    std::function<std::unique_ptr<DVAMRewardBasedVideoAdNetworkAdapter>(
        std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector>)>
        makeRewardBasedVideoAdapter;
    // Optional: a rewarded video instance set up ahead of any load for the credentials of several
    // entries of the app configuration at once.
    std::function<std::unique_ptr<DVAMRewardBasedVideoAdNetworkAdapter>(
        std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector>, std::vector<platform::Dictionary>)>
        makeRewardBasedVideoAdapterWithCredentials;
};

class DVAMAdapterRegistry final : public DVAMAdNetworkAdapterLookup {
public:
    static DVAMAdapterRegistry& sharedInstance();

    // Replaces a class of the same name.
    void registerAdapterClass(std::shared_ptr<const DVAMAdapterClass> adapterClass);
    void unregisterAdapterClass(std::string_view name);
    // Null when no class has that name.
    std::shared_ptr<const DVAMAdapterClass> adapterClassNamed(std::string_view name) const;

    // Whether the class is an adapter of either kind.
    static bool classIsAdapterClass(const DVAMAdapterClass& adapterClass);
    // Whether the class drives the current adapter interface.
    static bool classImplementsCurrentAdapterAPI(const DVAMAdapterClass& adapterClass);

    // DVAMAdNetworkAdapterLookup: the names of registered ad-network adapter classes.
    std::set<std::string> availableAdapterNamesInSet(const std::set<std::string>& names) override;

private:
    mutable platform::Mutex m_mutex;
    std::map<std::string, std::shared_ptr<const DVAMAdapterClass>, std::less<>> m_classes GUARDED_BY(m_mutex);
};

// Test support: registers a class while it lives and puts back what the name had before.
class DVAMScopedAdapterClass {
public:
    explicit DVAMScopedAdapterClass(DVAMAdapterClass adapterClass);
    ~DVAMScopedAdapterClass();
    DVAMScopedAdapterClass(const DVAMScopedAdapterClass&) = delete;
    DVAMScopedAdapterClass& operator=(const DVAMScopedAdapterClass&) = delete;

private:
    std::string m_name;
    std::shared_ptr<const DVAMAdapterClass> m_previous;
};

} // namespace ads
