/*
 * Checks ClassRegistry by how it behaves. Each test gets a fresh registry from the fixture,
 * holding three Controller factories and one Shape factory, and one of those factories returns
 * null. create<Base>(name) is expected to make an object only for an exact registered name under
 * the base type it was registered with. It should also make a new object on each call, follow the
 * latest registration, and work when called from inside a factory or from several threads.
 */
#include "platform/foundation/ClassRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Controller {
    virtual ~Controller() = default;
    virtual std::string name() const = 0;
};

struct HomeController : Controller {
    std::string name() const override { return "home"; }
};

struct SearchController : Controller {
    std::string name() const override { return "search"; }
};

struct Shape {
    int sides = 0;
};

class ClassRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_registry.registerClass<Controller>("HomeVC", [] { return std::make_unique<HomeController>(); });
        m_registry.registerClass<Controller>("SearchVC", [] { return std::make_unique<SearchController>(); });
        m_registry.registerClass<Shape>("Triangle", [] { return std::make_unique<Shape>(Shape{3}); });
        // Registered so create can be seen answering null when the factory itself makes nothing.
        m_registry.registerClass<Controller>("Broken", [] { return std::unique_ptr<Controller>(); });
    }

    ClassRegistry m_registry;
};

TEST_F(ClassRegistryTest, CreatesOnlyKnownNamesUnderTheirBaseType)
{
    struct Case {
        const char* name;
        const char* expected; // Null when nothing may be made.
    };
    // Lookups must be exact: case, a trailing space and the empty name all miss, and Triangle
    // misses because it was registered under Shape.
    const Case cases[] = {
        {"HomeVC", "home"},  {"SearchVC", "search"}, {"homevc", nullptr}, {"HomeVC ", nullptr},
        {"", nullptr},       {"Triangle", nullptr}, // Registered, but not as a Controller.
        {"Broken", nullptr}, {"DVAShim", nullptr},
    };
    for (const auto& testCase : cases) {
        auto controller = m_registry.create<Controller>(testCase.name);
        if (!testCase.expected) {
            EXPECT_EQ(controller, nullptr) << testCase.name;
            continue;
        }
        ASSERT_NE(controller, nullptr) << testCase.name;
        EXPECT_EQ(controller->name(), testCase.expected);
    }
    auto triangle = m_registry.create<Shape>("Triangle");
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->sides, 3);
    // The type check holds the other way too: a Controller name asked for as a Shape yields null.
    EXPECT_EQ(m_registry.create<Shape>("HomeVC"), nullptr);
}

TEST_F(ClassRegistryTest, EachCreateMakesAFreshObjectAndReRegistrationReplaces)
{
    auto first = m_registry.create<Controller>("HomeVC");
    auto second = m_registry.create<Controller>("HomeVC");
    ASSERT_TRUE(first && second);
    // Distinct addresses show that the factory ran twice and no object was handed out again.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<HomeController*>(first.get()), nullptr);

    // Registering HomeVC again makes later creates use the new factory.
    m_registry.registerClass<Controller>("HomeVC", [] { return std::make_unique<SearchController>(); });
    EXPECT_EQ(m_registry.create<Controller>("HomeVC")->name(), "search");
    EXPECT_TRUE(m_registry.containsClass("HomeVC"));
    EXPECT_FALSE(m_registry.containsClass("PhrasesVC"));
}

TEST_F(ClassRegistryTest, FactoryMayCreateOtherRegisteredClasses)
{
    // This factory calls create on the same registry, so the test passes only if create can be
    // entered again while a factory runs; Square gets the triangle's 3 sides plus 1.
    m_registry.registerClass<Shape>("Square", [this] {
        auto triangle = m_registry.create<Shape>("Triangle");
        return std::make_unique<Shape>(Shape{triangle->sides + 1});
    });
    EXPECT_EQ(m_registry.create<Shape>("Square")->sides, 4);
}

TEST_F(ClassRegistryTest, RegistrationAndCreationFromSeveralThreads)
{
    std::atomic<int> created = 0;
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([this, index, &created] {
            for (int round = 0; round < 200; ++round) {
                m_registry.registerClass<Shape>("Shape" + std::to_string(index),
                                                [round] { return std::make_unique<Shape>(Shape{round}); });
                if (m_registry.create<Controller>("HomeVC"))
                    ++created;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 200 rounds gives 800 creates; only thread 2 registers Shape2, and its last
    // round is 199.
    EXPECT_EQ(created, 800);
    EXPECT_EQ(m_registry.create<Shape>("Shape2")->sides, 199);
}

TEST(ClassRegistry, SharedRegistryStartsEmpty)
{
    // The fixture registers into its own instance, so the shared one has no Triangle.
    EXPECT_EQ(ClassRegistry::shared().create<Shape>("Triangle"), nullptr);
}

} // namespace
} // namespace platform
