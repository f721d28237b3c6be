/*
 * Checks the traverser's asynchronous walk over the fixture's four-view tree. Each visit is
 * recorded as the view's name plus the traversal's sequence number, and the tests spin the run
 * loop until the completion answers. Together they pin down the visit order, that the sequence
 * number grows once per accepted traversal, and which calls are refused or skipped.
 */
#include "ads/foundation/DVAViewHierarchyTraverser.h"

#include "platform/runloop/TestSupport.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ads {
namespace {

// root ─┬─ a ── a1
//       └─ b
class DVAViewHierarchyTraverserTest : public testing::Test {
protected:
    DVAViewHierarchyTraverserTest()
    {
        m_a = &m_root.addSubview(std::make_unique<platform::View>());
        m_a1 = &m_a->addSubview(std::make_unique<platform::View>());
        m_b = &m_root.addSubview(std::make_unique<platform::View>());
        m_names = {{&m_root, "root"}, {m_a, "a"}, {m_a1, "a1"}, {m_b, "b"}};
    }

    // Each visit appends text such as "b#1" for view b during traversal 1; a view missing from
    // m_names would record an empty name, since operator[] inserts one.
    DVAViewHierarchyTraverser::TraversalBlock recorder()
    {
        return [this](platform::View& view, int64_t sequenceNumber) {
            m_visits.push_back(m_names[&view] + "#" + std::to_string(sequenceNumber));
        };
    }

    platform::View m_root;
    platform::View* m_a{nullptr};
    platform::View* m_a1{nullptr};
    platform::View* m_b{nullptr};
    std::map<platform::View*, std::string> m_names;
    std::vector<std::string> m_visits;
    std::shared_ptr<DVAViewHierarchyTraverser> m_traverser = DVAViewHierarchyTraverser::create();
};

TEST_F(DVAViewHierarchyTraverserTest, VisitsDepthFirstLastSubviewFirstThenCompletes)
{
    std::optional<bool> finished;
    m_traverser->traverseView(&m_root, recorder(), [&](bool result) { finished = result; });
    EXPECT_TRUE(m_traverser->traversing());
    EXPECT_TRUE(m_visits.empty()) << "visits come later, one at a time";
    ASSERT_TRUE(platform::spinUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(m_traverser->traversing());
    // Root comes first, then b before a: subviews are taken last to first, and a's subtree is
    // finished before b's sibling list moves on.
    EXPECT_EQ(m_visits, (std::vector<std::string>{"root#1", "b#1", "a#1", "a1#1"}));

    m_visits.clear();
    finished.reset();
    // A second traversal on the same traverser numbers its visits 2.
    m_traverser->traverseView(m_a, recorder(), [&](bool result) { finished = result; });
    ASSERT_TRUE(platform::spinUntil([&] { return finished.has_value(); }));
    EXPECT_EQ(m_visits, (std::vector<std::string>{"a#2", "a1#2"}));
}

TEST_F(DVAViewHierarchyTraverserTest, RefusesOverlapsAndMissingInputAndSkipsViewsThatWentAway)
{
    std::vector<bool> answers;
    m_traverser->traverseView(&m_root, recorder(), [&](bool result) { answers.push_back(result); });
    // This call starts while the first is still running, so it is refused and answers false before
    // the first finishes with true.
    m_traverser->traverseView(&m_root, recorder(), [&](bool result) { answers.push_back(result); });
    // The shape was read at the start; a view destroyed before its turn is not visited.
    m_a->removeFromSuperview();
    ASSERT_TRUE(platform::spinUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    // a1 goes with a: neither appears, though both were in the shape read at the start.
    EXPECT_EQ(m_visits, (std::vector<std::string>{"root#1", "b#1"}));
    // The refused call did not advance the sequence number.
    EXPECT_EQ(m_traverser->sequenceNumber(), 1);

    answers.clear();
    // A null view or a null block is refused with false, but a null completion is still accepted;
    // that is why the wait also checks traversing() and the sequence reaches 2.
    m_traverser->traverseView(nullptr, recorder(), [&](bool result) { answers.push_back(result); });
    m_traverser->traverseView(&m_root, nullptr, [&](bool result) { answers.push_back(result); });
    m_traverser->traverseView(&m_root, recorder(), nullptr);
    ASSERT_TRUE(platform::spinUntil([&] { return answers.size() == 2 && !m_traverser->traversing(); }));
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(m_traverser->sequenceNumber(), 2);
}

} // namespace
} // namespace ads
