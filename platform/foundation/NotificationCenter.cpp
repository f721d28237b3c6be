#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Mutex.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace platform {

namespace {

struct Observer {
    std::string name;
    const void* object{nullptr};
    NotificationCenter::Callback callback;

    Mutex mutex;
    ConditionVariable callsFinished;
    bool isActive GUARDED_BY(mutex){true};
    // Threads inside the callback right now; a thread may appear more than once when posts nest.
    std::vector<std::thread::id> callingThreads GUARDED_BY(mutex);

    bool isCalledOnlyFrom(std::thread::id thread) const REQUIRES(mutex)
    {
        return std::all_of(callingThreads.begin(), callingThreads.end(),
                           [&](std::thread::id callingThread) { return callingThread == thread; });
    }

    bool matches(std::string_view postedName, const void* postedObject) const
    {
        return (name.empty() || name == postedName) && (!object || object == postedObject);
    }
};

} // namespace

struct NotificationCenterState {
    Mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers GUARDED_BY(mutex);
};

namespace {

class Token final : public ObserverToken {
public:
    Token(std::weak_ptr<NotificationCenterState> state, std::shared_ptr<Observer> observer)
        : m_state(std::move(state)), m_observer(std::move(observer))
    {
    }

    ~Token() override
    {
        if (auto state = m_state.lock()) {
            MutexLocker lock(state->mutex);
            std::erase(state->observers, m_observer);
        }
        // Wait for calls on other threads, so the observer's owner may be destroyed right after this.
        // Calls on this thread are further up our own stack (an observer removing itself) and must
        // not be waited for.
        auto self = std::this_thread::get_id();
        MutexLocker lock(m_observer->mutex);
        m_observer->isActive = false;
        while (!m_observer->isCalledOnlyFrom(self))
            m_observer->callsFinished.wait(m_observer->mutex);
    }

private:
    std::weak_ptr<NotificationCenterState> m_state;
    std::shared_ptr<Observer> m_observer;
};

// Marks the observer as being called on this thread for as long as it lives.
class CallScope {
public:
    explicit CallScope(Observer& observer) : m_observer(observer) {}
    bool enter()
    {
        MutexLocker lock(m_observer.mutex);
        if (!m_observer.isActive)
            return false;
        m_observer.callingThreads.push_back(std::this_thread::get_id());
        m_entered = true;
        return true;
    }
    ~CallScope()
    {
        if (!m_entered)
            return;
        MutexLocker lock(m_observer.mutex);
        auto& threads = m_observer.callingThreads;
        threads.erase(std::find(threads.begin(), threads.end(), std::this_thread::get_id()));
        m_observer.callsFinished.notifyAll();
    }

private:
    Observer& m_observer;
    bool m_entered{false};
};

} // namespace

NotificationCenter::NotificationCenter() : m_state(std::make_shared<NotificationCenterState>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: tokens held by other long-lived objects may outlive static destruction.
    static auto* center = new NotificationCenter;
    return *center;
}

std::unique_ptr<ObserverToken> NotificationCenter::addObserver(std::string name, const void* object,
                                                               Callback callback)
{
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    observer->object = object;
    observer->callback = std::move(callback);
    {
        MutexLocker lock(m_state->mutex);
        m_state->observers.push_back(observer);
    }
    return std::make_unique<Token>(m_state, std::move(observer));
}

void NotificationCenter::post(std::string name, const void* object, Dictionary userInfo)
{
    Notification notification{std::move(name), object, std::move(userInfo)};

    // Deliver to a snapshot taken without holding the lock during calls, so callbacks may add and
    // remove observers or post themselves.
    std::vector<std::shared_ptr<Observer>> recipients;
    {
        MutexLocker lock(m_state->mutex);
        for (const auto& observer : m_state->observers) {
            if (observer->matches(notification.name, notification.object))
                recipients.push_back(observer);
        }
    }
    for (const auto& observer : recipients) {
        CallScope scope(*observer);
        if (!scope.enter() || !observer->callback)
            continue;
        observer->callback(notification);
    }
}

} // namespace platform
