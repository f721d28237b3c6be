#pragma once

// How much one ad's page may ask of the app: every navigation (a policy round trip into the app) and
// every script message count against one budget. A real creative makes a few dozen at once as it loads
// its frames and the SDK's scripts announce themselves, then a few a second (video progress,
// viewability); a page that re-points hidden frames every tick or posts messages in a loop makes
// thousands, and left alone it takes the main thread and hundreds of megabytes. Past the budget each
// further one is dropped and counted; a page that keeps on is ended. Owned by its ad view; main thread
// only; time comes from the caller (the SDK's monotonic clock).

#include <cstdint>
#include <optional>

namespace ads {

class DVAPageTrafficBudget {
public:
    // The rate a page may keep up, and the burst it may make at once: a hundred a second, three hundred
    // at once, ten times what the busiest creatives we serve make.
    static constexpr double kRequestsPerSecond = 100;
    static constexpr double kBurst = 300;
    // The dropped requests after which the page is ended: three more seconds of the whole rate.
    static constexpr uint64_t kDroppedBeforeEnding = 300;

    enum class Verdict {
        Allowed,
        // Over the budget: refuse the navigation, drop the message.
        Dropped,
        // Dropped, and the page has now had its last chance: end it. Answered once.
        EndThePage,
    };

    // One navigation or message, at `nowMilliseconds`.
    Verdict take(uint64_t nowMilliseconds);
    uint64_t droppedCount() const { return m_dropped; }

private:
    double m_available{kBurst};
    std::optional<uint64_t> m_lastTaken;
    uint64_t m_dropped{0};
};

} // namespace ads
