#include "platform/foundation/WeakPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace platform {
namespace {

class Listener {
public:
    virtual ~Listener() = default;
    virtual void heard() = 0;
};

// A member that, as it is destroyed, calls back whatever its owner registered: the way a timer, an
// observer token or a pending answer reaches its owner while the owner is being destroyed.
class CallsBackOnDestruction {
public:
    ~CallsBackOnDestruction()
    {
        if (callback)
            callback();
    }
    std::function<void()> callback;
};

class Owner : public Weakable, public Listener {
public:
    // Declared before the owner's own data, so it is destroyed after it.
    CallsBackOnDestruction callsBack;
    int value{1};
    int heardCount{0};

    void heard() override { ++heardCount; }
    ~Owner() override
    {
        value = 0;
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;
};

// What the member's and the owner's destructors saw through a weak pointer to the owner.
struct Sightings {
    bool ownerSeenByMember{false};
    bool ownerSeenByItsOwnDestructor{false};
};

void watch(Owner& owner, Sightings& sightings)
{
    owner.callsBack.callback = [weak = WeakPtr<Owner>(owner), &sightings] {
        sightings.ownerSeenByMember = weak.get() != nullptr;
        if (weak)
            weak->heard();
    };
    owner.onDestroy = [weak = WeakPtr<Listener>(&owner), &sightings] {
        sightings.ownerSeenByItsOwnDestructor = bool(weak);
    };
}

TEST(WeakPtrTest, AnObjectDeletedByItsOwnerIsDeadBeforeAnyOfItsDestructorsRun)
{
    auto owner = std::make_unique<Owner>();
    WeakPtr<Owner> weak(*owner);
    WeakPtr<Listener> weakInterface(owner.get());
    Sightings sightings;
    watch(*owner, sightings);
    ASSERT_EQ(weak.get(), owner.get());
    ASSERT_EQ(weakInterface.get(), static_cast<Listener*>(owner.get()));

    owner.reset();
    EXPECT_FALSE(sightings.ownerSeenByItsOwnDestructor);
    EXPECT_FALSE(sightings.ownerSeenByMember);
    EXPECT_FALSE(weak);
    EXPECT_EQ(weakInterface.get(), nullptr);
}

TEST(WeakPtrTest, AnObjectDestroyedInPlaceIsDeadOnceItIsGone)
{
    WeakPtr<Owner> weak;
    {
        Owner owner;
        weak = WeakPtr<Owner>(owner);
        EXPECT_EQ(weak.get(), &owner);
    }
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_TRUE(weak == nullptr) << "a dead pointer equals null";
}

TEST(WeakPtrTest, ACopyIsAnotherObjectWithALinkOfItsOwn)
{
    auto original = std::make_unique<Owner>();
    WeakPtr<Owner> toOriginal(*original);
    auto copy = std::make_unique<Owner>(*original);
    WeakPtr<Owner> toCopy(*copy);
    original.reset();
    EXPECT_FALSE(toOriginal);
    EXPECT_EQ(toCopy.get(), copy.get());
}

} // namespace
} // namespace platform
