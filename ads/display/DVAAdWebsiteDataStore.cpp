#include "ads/display/DVAAdWebsiteDataStore.h"

#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<platform::WebsiteDataStore> DVAAdWebsiteDataStore()
{
    MAIN_THREAD_ONLY();
    // Never destroyed: the engine's session and web processes behind it must not end while the
    // process tears down.
    static auto* store =
        new std::shared_ptr<platform::WebsiteDataStore>(platform::WebsiteDataStore::nonPersistent());
    return *store;
}

} // namespace ads
