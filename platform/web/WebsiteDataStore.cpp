/*
 * Stores are made only by a main-thread factory, and each keeps the state an engine attaches to it
 * until the store is destroyed.
 */
#include "platform/web/WebsiteDataStore.h"

#include "platform/runloop/MainThread.h"

namespace platform {

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::nonPersistent()
{
    MAIN_THREAD_ONLY();
    // The constructor is private, so std::make_shared cannot reach it; the shared_ptr takes a
    // plain new instead.
    return std::shared_ptr<WebsiteDataStore>(new WebsiteDataStore);
}

WebsiteDataStore::~WebsiteDataStore() = default;

void WebsiteDataStore::setEngineState(std::unique_ptr<EngineState> state)
{
    MAIN_THREAD_ONLY();
    // Setting new state destroys any state set before.
    m_engineState = std::move(state);
}

} // namespace platform
