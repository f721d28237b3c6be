#pragma once

// WebsiteDataStore: where web views keep cookies, caches and local storage. A non-persistent store
// keeps them in memory only, never on disk, for as long as a web view or an owner holds it. Web views
// made with the same store share what it keeps and, since an engine's web process serves one store,
// their web processes too, as far as the engine allows: WebKitGTK gives the store a web context of
// its own and runs each new view in the web process of a live view of the store, which releases what
// closed pages left once it passes 140 MiB. A web view made with no store gets a store of its own,
// which ends with it.
//
// Shared-owned by its users; main thread only.

#include <memory>

namespace platform {

class WebsiteDataStore {
public:
    static std::shared_ptr<WebsiteDataStore> nonPersistent();
    ~WebsiteDataStore();
    WebsiteDataStore(const WebsiteDataStore&) = delete;
    WebsiteDataStore& operator=(const WebsiteDataStore&) = delete;

    // What an engine keeps for the store (its network session, its web context): made by the engine
    // with the store's first view there, and ended with the store.
    class EngineState {
    public:
        virtual ~EngineState() = default;
    };
    EngineState* engineState() const { return m_engineState.get(); }
    void setEngineState(std::unique_ptr<EngineState>);

private:
    WebsiteDataStore() = default;

    std::unique_ptr<EngineState> m_engineState;
};

} // namespace platform
