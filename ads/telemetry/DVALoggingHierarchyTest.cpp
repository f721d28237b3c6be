/*
 * Exercises DVALoggingHierarchy on a private registry per test. The tests cover linking through
 * several levels, linking under an object that has no root yet, the registry's weak hold on
 * loggers and roots, and change notifications for a null logger. Objects are plain membership
 * members created on the stack or the heap, so their lifetimes are controlled directly by the
 * tests.
 */
#include "ads/telemetry/DVALoggingHierarchy.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVALogbook.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Loggers need event logging on; no script is named, so the engine they use never loads.
class DVALoggingHierarchyTest : public testing::Test {
protected:
    DVALoggingHierarchyTest()
    {
        // This runs in the constructor body, after every member, the logbook included, is built.
        // Loggers made later by makeLogger() therefore see logging enabled.
        DVASetSettingsObject(kDVALogbookConfigSettingName, platform::Dictionary{{"enabled", true}});
    }

    std::shared_ptr<DVALogbookLogger> makeLogger() { return DVALogbookLogger::create(m_logbook); }

    DVAScopedSettings m_settings;
    std::shared_ptr<DVALogbook> m_logbook = DVALogbook::create();
    // A fresh registry rather than sharedInstance(), so each test's ids start from 1 and its maps
    // start empty.
    DVALoggingHierarchy m_hierarchy;
};

TEST_F(DVALoggingHierarchyTest, ChildrenOfChildrenReachTheRootsLogger)
{
    DVALoggingHierarchyObject slot(m_hierarchy), adView(m_hierarchy), videoPlayer(m_hierarchy);
    auto logger = makeLogger();
    m_hierarchy.setLoggerForRootObject(logger, slot);
    // The order matters: adView must have its root before it passes that root on to videoPlayer.
    m_hierarchy.linkObjectWithChildObjects(slot, {&adView});
    m_hierarchy.linkObjectWithChildObjects(adView, {&videoPlayer});

    for (const auto* object : {&slot, &adView, &videoPlayer}) {
        // videoPlayer holds a copy of slot's entry, so it reaches slot in one lookup, not through
        // adView.
        EXPECT_EQ(m_hierarchy.rootObjectForObject(*object), slot.objectID());
        EXPECT_EQ(m_hierarchy.loggerForObject(*object), logger);
    }

    auto nextLoad = makeLogger();
    // Only slot's logger entry changes. The children's entries already name slot, so they see the
    // new logger without relinking.
    m_hierarchy.setLoggerForRootObject(nextLoad, slot);
    EXPECT_EQ(m_hierarchy.loggerForObject(videoPlayer), nextLoad);
}

TEST_F(DVALoggingHierarchyTest, LinkingUnderAnObjectWithoutARootLinksNothingUntilItHasOne)
{
    DVALoggingHierarchyObject slot(m_hierarchy), adView(m_hierarchy);
    // slot has no root entry yet, so this link is dropped.
    m_hierarchy.linkObjectWithChildObjects(slot, {&adView});
    EXPECT_EQ(m_hierarchy.rootObjectForObject(adView), std::nullopt);

    auto logger = makeLogger();
    m_hierarchy.setLoggerForRootObject(logger, slot);
    // Giving slot a logger later does not revive the dropped link; adView needs linking again.
    EXPECT_EQ(m_hierarchy.loggerForObject(adView), nullptr);
    m_hierarchy.linkObjectWithChildObjects(slot, {&adView});
    EXPECT_EQ(m_hierarchy.loggerForObject(adView), logger);
}

TEST_F(DVALoggingHierarchyTest, TheRegistryKeepsNeitherLoggersNorRootsAlive)
{
    auto slot = std::make_unique<DVALoggingHierarchyObject>(m_hierarchy);
    DVALoggingHierarchyObject banner(m_hierarchy);
    auto logger = makeLogger();
    m_hierarchy.setLoggerForRootObject(logger, *slot);
    m_hierarchy.linkObjectWithChildObjects(*slot, {&banner});

    logger.reset();
    // A null result shows the registry itself held no strong reference to the logger.
    EXPECT_EQ(m_hierarchy.loggerForObject(banner), nullptr);
    EXPECT_EQ(m_hierarchy.rootObjectForObject(banner), slot->objectID()) << "the root is still there";

    // A new object may take the old one's address; it must not inherit its place.
    slot.reset();
    // banner's entry is still in the map; slot's expired liveness is what makes it read as
    // missing.
    EXPECT_EQ(m_hierarchy.rootObjectForObject(banner), std::nullopt);
    EXPECT_EQ(m_hierarchy.loggerForObject(banner), nullptr);
    DVALoggingHierarchyObject newcomer(m_hierarchy);
    // newcomer gets a new id, so even at slot's old address it finds no entry.
    EXPECT_EQ(m_hierarchy.rootObjectForObject(newcomer), std::nullopt);
}

TEST_F(DVALoggingHierarchyTest, ANullLoggerKeepsTheRootAndStillTellsItsObservers)
{
    DVALoggingHierarchyObject slot(m_hierarchy), otherSlot(m_hierarchy), banner(m_hierarchy);
    int changes = 0;
    // changes is declared before observer, so it outlives the token and the callback captured by
    // reference.
    auto observer = m_hierarchy.observeRootObjectLoggerChange(slot.objectID(), [&] { ++changes; });

    auto logger = makeLogger();
    m_hierarchy.setLoggerForRootObject(logger, slot);
    // otherSlot's post reaches this observer too, but its root id does not match, so the callback
    // is not run.
    m_hierarchy.setLoggerForRootObject(makeLogger(), otherSlot);
    EXPECT_EQ(changes, 1) << "another root's change is not ours";

    // A null logger erases slot's logger entry but still rewrites its root entry and posts for
    // slot.
    m_hierarchy.setLoggerForRootObject(nullptr, slot);
    EXPECT_EQ(changes, 2);
    m_hierarchy.linkObjectWithChildObjects(slot, {&banner});
    EXPECT_EQ(m_hierarchy.rootObjectForObject(banner), slot.objectID());
    EXPECT_EQ(m_hierarchy.loggerForObject(banner), nullptr);
}

} // namespace
} // namespace ads
