#include "ads/display/DVAPageTrafficBudget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

using Verdict = DVAPageTrafficBudget::Verdict;

// Takes `count` requests at `now` and answers how many of each verdict came back, as "allowed dropped
// ended".
std::string takeMany(DVAPageTrafficBudget& budget, int count, uint64_t now)
{
    int allowed = 0, dropped = 0, ended = 0;
    for (int index = 0; index < count; ++index) {
        switch (budget.take(now)) {
        case Verdict::Allowed:
            ++allowed;
            break;
        case Verdict::Dropped:
            ++dropped;
            break;
        case Verdict::EndThePage:
            ++ended;
            break;
        }
    }
    return std::to_string(allowed) + " " + std::to_string(dropped) + " " + std::to_string(ended);
}

// Worked out by hand from a hundred a second (one every 10 ms), bursts of three hundred, and the page
// ended at its three hundredth dropped request.
TEST(DVAPageTrafficBudgetTest, AllowsTheBurstThenTheRateAndEndsAPageThatKeepsOn)
{
    DVAPageTrafficBudget budget;
    EXPECT_EQ(takeMany(budget, 301, 1000), "300 1 0");
    // 50 ms later, five more.
    EXPECT_EQ(takeMany(budget, 6, 1050), "5 1 0");
    EXPECT_EQ(budget.droppedCount(), 2u);
    // A clock that goes back gives nothing back; nor does the same instant again.
    EXPECT_EQ(takeMany(budget, 1, 900), "0 1 0");
    EXPECT_EQ(takeMany(budget, 1, 1050), "0 1 0");
    // The three hundredth dropped request ends the page, once; later ones are only dropped.
    EXPECT_EQ(takeMany(budget, 297, 1050), "0 296 1");
    EXPECT_EQ(takeMany(budget, 5, 1050), "0 5 0");
}

TEST(DVAPageTrafficBudgetTest, APageAtTheRateItMayKeepUpIsNeverEnded)
{
    DVAPageTrafficBudget budget;
    // A hundred a second for a minute, after a full burst at the start.
    EXPECT_EQ(takeMany(budget, 300, 0), "300 0 0");
    std::vector<std::string> seconds;
    int allowed = 0;
    for (uint64_t now = 10; now <= 60'000; now += 10)
        allowed += budget.take(now) == Verdict::Allowed;
    EXPECT_EQ(allowed, 6000);
    // A second's pause fills the burst up again, never beyond it.
    EXPECT_EQ(takeMany(budget, 301, 70'000), "300 1 0");
}

} // namespace
} // namespace ads
