#pragma once

// Mutex, MutexLocker and ConditionVariable: the locks every library uses, annotated so clang's
// -Wthread-safety checks the lock facts written on fields and functions. libstdc++'s std::mutex
// carries no annotations, so code that locked it could not be checked.
//
//     Mutex m_mutex;
//     std::deque<Task> m_tasks GUARDED_BY(m_mutex);
//     void scheduleDrain() REQUIRES(m_mutex);
//
// GUARDED_BY(mutex)      the field is read and written only with `mutex` held.
// PT_GUARDED_BY(mutex)   the pointee (not the pointer) is used only with `mutex` held.
// REQUIRES(mutex)        the caller holds `mutex`.
// EXCLUDES(mutex)        the caller does not hold `mutex` (the function takes it).
// ACQUIRE/RELEASE        the function takes or lets go of the lock.
// ACQUIRED_BEFORE(other) lock order: this mutex is never taken while `other` is held.
// ASSERT_CAPABILITY(x)   the function returns only if `x` is held (or, for a dispatch queue, the
//                        caller runs as one of its tasks); the analysis trusts it from there on.
//
// The annotations compile away under other compilers. A lambda is checked as a function of its
// own that holds no lock: read guarded fields in the enclosing function, not in a predicate.
//
// Any thread may use these types; a Mutex is not recursive.

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TPC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TPC_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TPC_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TPC_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TPC_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TPC_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TPC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TPC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TPC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TPC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TPC_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ACQUIRED_BEFORE(...) TPC_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TPC_THREAD_ANNOTATION(assert_capability(x))

namespace platform {

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }
    bool tryLock() TRY_ACQUIRE(true) { return m_mutex.try_lock(); }

private:
    friend class ConditionVariable;
    std::mutex m_mutex;
};

// Holds a Mutex for its scope. unlock() and lock() let a worker drop the lock around a job and
// take it back; the destructor releases it only if held.
class SCOPED_CAPABILITY MutexLocker {
public:
    explicit MutexLocker(Mutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLocker() RELEASE()
    {
        if (m_isLocked)
            m_mutex.unlock();
    }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

    void unlock() RELEASE()
    {
        m_mutex.unlock();
        m_isLocked = false;
    }
    void lock() ACQUIRE()
    {
        m_mutex.lock();
        m_isLocked = true;
    }

private:
    Mutex& m_mutex;
    bool m_isLocked = true;
};

// Waits on a Mutex the caller holds. Wake-ups may be spurious, so callers loop on their
// condition: `while (!m_isFinished) m_finished.wait(m_mutex);` keeps the guarded reads where
// the analysis sees the lock.
class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void wait(Mutex& mutex) REQUIRES(mutex)
    {
        std::unique_lock lock(mutex.m_mutex, std::adopt_lock);
        m_condition.wait(lock);
        lock.release();
    }

    // False once `deadline` has passed.
    template<typename Clock, typename Duration>
    bool waitUntil(Mutex& mutex, std::chrono::time_point<Clock, Duration> deadline) REQUIRES(mutex)
    {
        std::unique_lock lock(mutex.m_mutex, std::adopt_lock);
        const auto status = m_condition.wait_until(lock, deadline);
        lock.release();
        return status == std::cv_status::no_timeout;
    }

    void notifyOne() { m_condition.notify_one(); }
    void notifyAll() { m_condition.notify_all(); }

private:
    std::condition_variable m_condition;
};

} // namespace platform
