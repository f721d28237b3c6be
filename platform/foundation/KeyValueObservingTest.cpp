/*
 * Tests KeyValueObservable through Panel, a subclass that registers a string title, a size
 * contentSize and a read-only itemCount, and whose setters wrap each real change in a will/did
 * pair. The fixture records each change an observer sees as its key, old value and new value, and
 * each test compares that record with an expected sequence. The tests cover reading and writing by
 * name, unchanged values announcing nothing, nested changes, tokens that end observations,
 * observers that remove others or destroy the object during delivery, and an observer added in the
 * middle of a change.
 */
#include "platform/foundation/KeyValueObserving.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// A small observable in the shape views take: setters announce their own changes.
class Panel : public KeyValueObservable {
public:
    Panel()
    {
        // The setters reject values of the wrong type and otherwise call setTitle or
        // setContentSize, so a change made by name is announced once, by those setters.
        registerProperty(
            "title", [this] { return Value(m_title); },
            [this](const Value& value) -> ErrorOr<void> {
                if (!value.isString())
                    return Error("test", 1, "title must be a string");
                setTitle(*value.asString());
                return {};
            });
        registerProperty(
            "contentSize", [this] { return Value(m_contentSize); },
            [this](const Value& value) -> ErrorOr<void> {
                auto size = value.asSize();
                if (!size)
                    return Error("test", 1, "contentSize must be a size");
                setContentSize(*size);
                return {};
            });
        // With no setter, setValueForKey on this key fails with the read-only code.
        registerProperty("itemCount", [this] { return Value(m_itemCount); });
    }

    void setTitle(std::string title)
    {
        // An equal value returns before the will/did pair, so observers are not called.
        if (m_title == title)
            return;
        willChangeValueForKey("title");
        m_title = std::move(title);
        didChangeValueForKey("title");
    }

    void setContentSize(Size size)
    {
        if (m_contentSize == size)
            return;
        willChangeValueForKey("contentSize");
        m_contentSize = size;
        didChangeValueForKey("contentSize");
    }

    // Changes the item count and, inside that change, the content size that follows from it.
    void setItemCount(int count)
    {
        willChangeValueForKey("itemCount");
        m_itemCount = count;
        // This call runs a contentSize pair inside the itemCount pair. For a count of 2 the height
        // is 44 × 2 = 88, and that change is reported first because its did comes first.
        setContentSize({100, 44.0 * count});
        didChangeValueForKey("itemCount");
    }

private:
    std::string m_title{"Home"};
    Size m_contentSize{0, 0};
    int m_itemCount{0};
};

struct Recorded {
    std::string key;
    Value oldValue;
    Value newValue;

    // The defaulted comparison lets EXPECT_EQ compare whole vectors of records; PrintTo makes a
    // failure print readable values.
    bool operator==(const Recorded&) const = default;
};

void PrintTo(const Recorded& recorded, std::ostream* stream)
{
    *stream << recorded.key << ": " << recorded.oldValue.description() << " -> "
            << recorded.newValue.description();
}

class KeyValueObservingTest : public testing::Test {
protected:
    std::unique_ptr<KeyValueObservation> record(Panel& panel, std::string key)
    {
        // Each recorded change must name this panel as its object.
        return panel.observe(std::move(key), [this, &panel](const KeyValueChange& change) {
            EXPECT_EQ(change.object, &panel);
            m_changes.push_back({change.key, change.oldValue, change.newValue});
        });
    }

    Panel m_panel;
    std::vector<Recorded> m_changes;
};

TEST_F(KeyValueObservingTest, ReadsAndWritesByKeyName)
{
    struct Case {
        const char* key;
        Value value;
        bool succeeds;
    };
    // The failures are a title that is not a string, a contentSize that is not a size, the
    // read-only itemCount, and unknown keys, including the empty one. After a failure the value
    // must be unchanged.
    const Case cases[] = {
        {"title", "Search", true}, {"contentSize", Size{320, 88}, true},
        {"title", 42, false},      {"contentSize", "320x88", false},
        {"itemCount", 3, false}, // Read-only.
        {"missing", 1, false},     {"", 1, false},
    };
    for (const auto& testCase : cases) {
        Value before = m_panel.valueForKey(testCase.key);
        auto result = m_panel.setValueForKey(testCase.key, testCase.value);
        EXPECT_EQ(result.isError(), !testCase.succeeds) << testCase.key;
        EXPECT_EQ(m_panel.valueForKey(testCase.key), testCase.succeeds ? testCase.value : before)
            << testCase.key;
    }
    EXPECT_TRUE(m_panel.valueForKey("missing").isNull());
    // Unknown keys fail with code 1 and read-only keys with code 2.
    EXPECT_EQ(m_panel.setValueForKey("missing", 1).error().code(), 1);
    EXPECT_EQ(m_panel.setValueForKey("itemCount", 1).error().code(), 2);
}

TEST_F(KeyValueObservingTest, ObserversSeeOldAndNewValues)
{
    auto titles = record(m_panel, "title");
    auto sizes = record(m_panel, "contentSize");
    m_panel.setTitle("Phrases");
    m_panel.setTitle("Phrases"); // Unchanged: the setter announces nothing.
    ASSERT_FALSE(m_panel.setValueForKey("title", "Search").isError());
    m_panel.setContentSize({10, 20});
    // The repeated setTitle adds nothing, and the change made by name is recorded just like a
    // direct call.
    EXPECT_EQ(m_changes, (std::vector<Recorded>{
                             {"title", "Home", "Phrases"},
                             {"title", "Phrases", "Search"},
                             {"contentSize", Size{0, 0}, Size{10, 20}},
                         }));
}

TEST_F(KeyValueObservingTest, NestedChangesReportInnerFirst)
{
    auto counts = record(m_panel, "itemCount");
    auto sizes = record(m_panel, "contentSize");
    m_panel.setItemCount(2);
    // The inner contentSize change, from 0×0 to 100×88, is reported before the outer itemCount
    // change.
    EXPECT_EQ(m_changes, (std::vector<Recorded>{
                             {"contentSize", Size{0, 0}, Size{100, 88}},
                             {"itemCount", 0, 2},
                         }));
}

TEST_F(KeyValueObservingTest, DestroyingTheObservationStopsIt)
{
    auto titles = record(m_panel, "title");
    m_panel.setTitle("A");
    titles.reset();
    m_panel.setTitle("B");
    // Only the change made before the token was reset is recorded.
    EXPECT_EQ(m_changes.size(), 1u);
}

TEST_F(KeyValueObservingTest, ObserversMayRemoveThemselvesAndOthersDuringDelivery)
{
    std::vector<std::string> calls;
    std::unique_ptr<KeyValueObservation> first;
    std::unique_ptr<KeyValueObservation> second;
    std::unique_ptr<KeyValueObservation> third;
    // On the first delivery this observer removes itself and the third. The third is still in the
    // snapshot but is skipped as inactive, so only the second runs after it. On the next change
    // only the second remains.
    first = m_panel.observe("title", [&](const KeyValueChange&) {
        calls.push_back("first");
        first.reset();
        third.reset();
    });
    second = m_panel.observe("title", [&](const KeyValueChange&) { calls.push_back("second"); });
    third = m_panel.observe("title", [&](const KeyValueChange&) { calls.push_back("third"); });
    m_panel.setTitle("A");
    m_panel.setTitle("B");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(KeyValueObserving, ObserverMayDestroyTheObjectDuringDelivery)
{
    auto panel = std::make_unique<Panel>();
    int laterCalls = 0;
    // This observer destroys the panel during delivery; the destructor marks every entry inactive,
    // so the later observer must not be called.
    auto destroyer = panel->observe("title", [&](const KeyValueChange&) { panel.reset(); });
    auto later = panel->observe("title", [&](const KeyValueChange&) { ++laterCalls; });
    panel->setTitle("Gone");
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(laterCalls, 0);
    // Both observations outlive the object they watched.
    destroyer.reset();
    later.reset();
}

TEST_F(KeyValueObservingTest, ObserverAddedDuringAChangeSeesANullOldValue)
{
    // The old value was not captured when the change began, so the change reports none rather
    // than a wrong one.
    std::unique_ptr<KeyValueObservation> late;
    // During the contentSize change nested inside itemCount, this starts observing itemCount.
    // itemCount's will had already run with no observer, so no old value was read. The check on
    // late keeps a second change from registering again.
    auto sizes = m_panel.observe("contentSize", [&](const KeyValueChange&) {
        if (!late)
            late = record(m_panel, "itemCount");
    });
    m_panel.setItemCount(1);
    // Only the itemCount change is recorded, because the contentSize observer records nothing.
    EXPECT_EQ(m_changes, (std::vector<Recorded>{{"itemCount", Value(), 1}}));
}

} // namespace
} // namespace platform
