#pragma once

// The one instance of a bridge to an optional library of the host (analytics, measurement): none while
// the bridge's server switch is off (read at every lookup); otherwise made from the shared class
// registry at the first lookup and kept, even when the library was missing, so a failed lookup is not
// repeated. Never destroyed, since a worker may still ask for it while the process exits. Any thread.

#include "ads/foundation/DVASettings.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Mutex.h"

#include <memory>
#include <string_view>

namespace ads {

template<typename Bridge> class DVAOptionalLibraryBridge {
public:
    static Bridge* sharedInstance(std::string_view switchSetting)
    {
        if (!DVASettingsBool(switchSetting, false))
            return nullptr;
        auto& shared = storage();
        platform::MutexLocker lock(shared.mutex);
        if (!shared.made) {
            shared.made = true;
            shared.bridge = Bridge::create(platform::ClassRegistry::shared());
        }
        return shared.bridge.get();
    }

    static void resetForTesting()
    {
        auto& shared = storage();
        platform::MutexLocker lock(shared.mutex);
        shared.made = false;
        shared.bridge.reset();
    }

private:
    struct Storage {
        platform::Mutex mutex;
        bool made GUARDED_BY(mutex){false};
        std::unique_ptr<Bridge> bridge GUARDED_BY(mutex);
    };

    static Storage& storage()
    {
        static auto* s_storage = new Storage;
        return *s_storage;
    }
};

} // namespace ads
