#pragma once

// NotificationCenter: broadcasts named notifications to the observers registered for that name (or
// for every name), optionally only for one sending object. Observers live as long as the
// ObserverToken addObserver() returns; destroying the token removes the observer, and once the
// destructor returns the callback is not running on any other thread and will not run again.
//
// Threads: any thread may add observers, destroy tokens and post. Delivery happens synchronously on
// the posting thread, in the order observers were added. An observer may add or remove observers
// (itself included) while being called: a removed observer is not called again, even later in the
// same delivery, and one added during a delivery is first called by the next post.
// defaultCenter() is the process-wide center and lives for the whole process.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct Notification {
    std::string name;
    // The sending object, compared by identity only; null when the poster gave none.
    const void* object{nullptr};
    Dictionary userInfo;
};

struct NotificationCenterState;

class ObserverToken {
public:
    virtual ~ObserverToken() = default;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name observes every name; a null object observes every sender.
    [[nodiscard]] std::unique_ptr<ObserverToken> addObserver(std::string name, const void* object,
                                                             Callback callback);

    void post(std::string name, const void* object = nullptr, Dictionary userInfo = {});

private:
    std::shared_ptr<NotificationCenterState> m_state;
};

} // namespace platform
