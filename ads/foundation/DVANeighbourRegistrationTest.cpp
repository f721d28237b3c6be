/*
 * Checks that both guards restore registrations. Per-interface guards nest, and a whole-scope
 * guard puts back an older registration and empties one first used inside it. Each test clears its
 * slot at the end, since the slots are process-wide.
 */
#include "ads/foundation/DVANeighbourRegistration.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

struct Neighbour {
    int id;
};

using Registration = DVANeighbourRegistration<Neighbour>;

TEST(DVANeighbourRegistrationTest, AScopePutsBackWhatWasRegisteredBeforeIt)
{
    auto outer = std::make_shared<Neighbour>(Neighbour{1});
    Registration::set(outer);
    {
        DVAScopedNeighbourRegistration<Neighbour> keepOuter;
        Registration::set(std::make_shared<Neighbour>(Neighbour{2}));
        {
            DVAScopedNeighbourRegistration<Neighbour> keepSecond;
            // The inner guard puts back the second neighbour, not the outer one.
            Registration::set(nullptr);
        }
        ASSERT_NE(Registration::get(), nullptr);
        EXPECT_EQ(Registration::get()->id, 2);
    }
    EXPECT_EQ(Registration::get(), outer);
    Registration::set(nullptr);
}

struct FirstUsedInsideTheScope {
    int id;
};

TEST(DVANeighbourRegistrationTest, TheWholeScopePutsBackEveryRegistrationEvenOnesFirstUsedInIt)
{
    auto outer = std::make_shared<Neighbour>(Neighbour{1});
    Registration::set(outer);
    {
        DVAScopedRegistrations keepAll;
        Registration::set(nullptr);
        // This slot is first touched here, so it is listed after the guard counted the list and is
        // emptied when the guard goes.
        DVANeighbourRegistration<FirstUsedInsideTheScope>::set(
            std::make_shared<FirstUsedInsideTheScope>(FirstUsedInsideTheScope{3}));
    }
    EXPECT_EQ(Registration::get(), outer);
    EXPECT_EQ(DVANeighbourRegistration<FirstUsedInsideTheScope>::get(), nullptr);
    Registration::set(nullptr);
}

} // namespace
} // namespace ads
