#pragma once

// Wraps the executor that runs the logging script and adds a beacon: every interval it hands the script
// {"beacon": {"time_interval_sec": interval}}, the first one interval after it was made. The beacon timer
// runs on the main run loop and is made there; the wrapped executor may be missing (the script could
// not be run), and then the wrapper stays not loaded and drops every command.
//
// Shared-owned; any thread may call it, as its wrapped executor allows.

#include "ads/telemetry/DVALogbookCommandExecuting.h"
#include "platform/foundation/Mutex.h"
#include "platform/runloop/Timer.h"

#include <memory>

namespace ads {

class DVALogbookTimerCommandExecutor final
    : public DVALogbookCommandExecuting,
      public std::enable_shared_from_this<DVALogbookTimerCommandExecutor> {
    struct PrivateTag {};

public:
    // `timeInterval` in seconds.
    static std::shared_ptr<DVALogbookTimerCommandExecutor>
    create(std::shared_ptr<DVALogbookCommandExecuting> executor, double timeInterval);
    DVALogbookTimerCommandExecutor(PrivateTag, std::shared_ptr<DVALogbookCommandExecuting> executor,
                                   double timeInterval);
    ~DVALogbookTimerCommandExecutor() override;

    bool isLoaded() const override;
    void asynchronouslyExecuteCommands(const platform::Array& commands) override;
    void sendBeacon();

    const std::shared_ptr<DVALogbookCommandExecuting>& wrappedExecutor() const { return m_executor; }

private:
    void startTimer();

    const std::shared_ptr<DVALogbookCommandExecuting> m_executor;
    const double m_timeInterval;
    platform::Mutex m_mutex;
    std::shared_ptr<platform::Timer> m_timer GUARDED_BY(m_mutex);
};

} // namespace ads
