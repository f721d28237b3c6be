/*
 * Tests table and collection views hosted in a 320-by-480 window: section, header and row
 * geometry, cell reuse while scrolling, rows measured lazily from an estimate, tap and
 * programmatic selection, reloads, flow-layout placement and content-size observation. RowSource
 * and ChipSource serve as data source and delegate together and record what the list asks and
 * tells. CountingCell counts cells made and reused through static counters that SetUp zeroes
 * before each test. host hands a list to the window and runs layout at once, so geometry and cells
 * can be read right after.
 */
#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestPrinters.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace platform {
namespace {

// The counters are static, so they sum over every cell of a test and carry over between tests
// unless SetUp resets them.
class CountingCell : public TableViewCell {
public:
    CountingCell() { ++made; }
    void prepareForReuse() override { ++reused; }
    static inline int made = 0;
    static inline int reused = 0;
};

// Sections of rows with given heights; records what the table asked and told.
class RowSource : public Weakable, public TableViewDataSource, public TableViewDelegate {
public:
    // One inner vector per section and one height per row; section and row counts are read from
    // their sizes.
    std::vector<std::vector<double>> heights;
    // A section missing from this map gets the delegate's default header height.
    std::map<int, double> headerHeights;
    std::vector<IndexPath> displayed;
    std::vector<int> headersDisplayed;
    std::vector<IndexPath> selected;
    std::set<IndexPath> measured;
    // When set, every height query also dequeues a cell and drops it, as the comment below
    // describes.
    bool measureWithCell{false};

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(heights.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int section) override
    {
        return static_cast<int>(heights[section].size());
    }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        auto* cell = table.dequeueReusableCellWithIdentifier("row", indexPath);
        // The tag packs section times 1000 plus row, so row 100 of section 0 reads back as 100
        // once its cell is reused.
        cell->setTag(indexPath.section * 1000 + indexPath.row);
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        // A set, so a row whose height is asked for again is counted once.
        measured.insert(indexPath);
        // Some screens take a cell only to read its fonts, and never give it back.
        if (measureWithCell)
            table.dequeueReusableCellWithIdentifier("row");
        return heights[indexPath.section][indexPath.row];
    }
    double tableViewHeightForHeaderInSection(TableView& table, int section) override
    {
        auto found = headerHeights.find(section);
        return found == headerHeights.end()
                   ? TableViewDelegate::tableViewHeightForHeaderInSection(table, section)
                   : found->second;
    }
    void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&,
                                                   const IndexPath& indexPath) override
    {
        displayed.push_back(indexPath);
    }
    void tableViewWillDisplayHeaderViewForSection(TableView&, View& header, int section) override
    {
        headersDisplayed.push_back(section);
        header.setTintColor(Color::clearColor());
    }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        selected.push_back(indexPath);
        // Deselecting inside the callback lets the test check that a tap leaves no selected row
        // behind.
        table.deselectRowAtIndexPath(indexPath, false);
    }
};

class ListViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        CountingCell::made = 0;
        CountingCell::reused = 0;
    }
    // The window takes ownership; the returned reference lives as long as the window keeps the
    // view. layoutIfNeeded runs the first pass so cells and rects exist before any assertion.
    template<typename T> T& host(std::unique_ptr<T> list)
    {
        T& added = *list;
        window.addSubview(std::move(list));
        window.layoutIfNeeded();
        return added;
    }
    void tap(Point point)
    {
        // Began and Ended at the same point, 0.1 apart, so the list sees a tap rather than a drag.
        window.sendTouch(TouchPhase::Began, point, 1.0);
        window.sendTouch(TouchPhase::Ended, point, 1.1);
    }
    Window window{Rect{0, 0, 320, 480}};
};

TEST_F(ListViewTest, TableLaysOutSectionsHeadersAndMeasuredRows)
{
    RowSource source;
    // Two sections with headers of 20: section 0 has its header at 0-20 and rows at 20 (44 high)
    // and 64 (100 high), ending at 164; section 1 has its header at 164-184 and its row at
    // 184-204, so the content is 204 high.
    source.heights = {{44, 100}, {20}};
    source.headerHeights = {{0, 20}, {1, 20}};
    auto table = std::make_unique<TableView>(Rect{0, 0, 320, 480});
    table->registerClass<CountingCell>("row");
    table->setDataSource(&source);
    table->setDelegate(&source);
    TableView& list = host(std::move(table));

    EXPECT_EQ(list.numberOfSections(), 2);
    EXPECT_EQ(list.rectForRowAtIndexPath({0, 0}), Rect(0, 20, 320, 44));
    EXPECT_EQ(list.rectForRowAtIndexPath({0, 1}), Rect(0, 64, 320, 100));
    EXPECT_EQ(list.rectForHeaderInSection(1), Rect(0, 164, 320, 20));
    EXPECT_EQ(list.rectForRowAtIndexPath({1, 0}), Rect(0, 184, 320, 20));
    EXPECT_EQ(list.contentSize(), (Size{320, 204}));
    EXPECT_EQ(source.displayed, (std::vector<IndexPath>{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(source.headersDisplayed, (std::vector<int>{0, 1}));
    EXPECT_EQ(list.cellForRowAtIndexPath({0, 1})->frame(), Rect(0, 64, 320, 100));
    // y=170 falls inside section 1's header (164-184), so no row is found.
    EXPECT_EQ(list.indexPathForRowAtPoint({10, 170}), std::nullopt) << "a header is no row";
    EXPECT_EQ(list.indexPathForRowAtPoint({10, 190}), (IndexPath{1, 0}));
}

TEST_F(ListViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused)
{
    RowSource source;
    // 200 rows of 50 in a 480-high view: rows 0 to 9 cover 0-500, so ten cells are visible.
    source.heights = {std::vector<double>(200, 50)};
    source.measureWithCell = true;
    auto table = std::make_unique<TableView>(Rect{0, 0, 320, 480});
    table->registerClass<CountingCell>("row");
    table->setDataSource(&source);
    table->setDelegate(&source);
    TableView& list = host(std::move(table));

    EXPECT_EQ(list.visibleCells().size(), 10u);
    int madeAtFirst = CountingCell::made;
    // At most one cell above the ten visible: the cells dequeued only to measure must go back to
    // the queue rather than add one cell per row.
    EXPECT_LE(madeAtFirst, 11) << "cells taken to measure go back to the queue";
    // 5000 / 50 puts row 100 at the top; the ten rows from there take cells that scrolled out.
    list.setContentOffset({0, 5000});
    EXPECT_EQ(list.visibleCells().size(), 10u);
    EXPECT_EQ(list.cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_NE(list.cellForRowAtIndexPath({0, 100}), nullptr);
    EXPECT_EQ(list.cellForRowAtIndexPath({0, 100})->tag(), 100);
    EXPECT_EQ(CountingCell::made, madeAtFirst) << "scrolled-in rows reuse the cells that left";
    EXPECT_GE(CountingCell::reused, 10);

    // Dragging scrolls; the offset stays within the content.
    list.setContentOffset({0, 0});
    // Dragging up 300 points, from y=400 to y=100, moves the offset down by 300.
    window.sendTouch(TouchPhase::Began, {100, 400}, 1.0);
    window.sendTouch(TouchPhase::Moved, {100, 100}, 1.1);
    window.sendTouch(TouchPhase::Ended, {100, 100}, 1.2);
    EXPECT_EQ(list.contentOffset(), (Point{0, 300}));
    // The offset clamps to content height minus view height: 200 * 50 - 480 = 9520.
    list.scrollBy(0, 1e9);
    EXPECT_EQ(list.contentOffset(), (Point{0, 200 * 50 - 480}));
    list.scrollToTop();
    EXPECT_EQ(list.contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(source.selected.empty()) << "a drag selects nothing";
}

TEST_F(ListViewTest, WithAnEstimateOnlyRowsThatComeIntoViewAreMeasured)
{
    RowSource source;
    // Rows of 30 where the estimate says 100: measuring the first rows brings more into view.
    source.heights = {std::vector<double>(100'000, 30)};
    source.heights[0][50'000] = 200;
    auto table = std::make_unique<TableView>(Rect{0, 0, 320, 480});
    table->registerClass<CountingCell>("row");
    table->setEstimatedRowHeight(100);
    table->setDataSource(&source);
    table->setDelegate(&source);
    TableView& list = host(std::move(table));

    // At the estimate only five rows would fit, but each measured row turns out 30, pulling more
    // in until 16 * 30 = 480 fills the view.
    EXPECT_EQ(source.measured.size(), 16u) << "480 points of 30-point rows";
    EXPECT_EQ(list.visibleCells().size(), 16u);
    EXPECT_EQ(list.rectForRowAtIndexPath({0, 15}), Rect(0, 450, 320, 30));
    EXPECT_EQ(list.rectForRowAtIndexPath({0, 16}), Rect(0, 480, 320, 100)) << "not yet seen: the estimate";
    // 16 measured rows of 30 plus the 99,984 not yet measured at the estimate of 100.
    EXPECT_EQ(list.contentSize().height, 16 * 30 + (100'000 - 16) * 100.0);

    // Scrolling to a far row measures around it first, so the row lands where asked.
    list.scrollToRowAtIndexPath({0, 50'000}, TableViewScrollPosition::Top, false);
    Rect far = list.rectForRowAtIndexPath({0, 50'000});
    EXPECT_EQ(far.height(), 200);
    // The row's top edge sits at the top of the view, measured with its real height of 200.
    EXPECT_EQ(list.contentOffset().y, far.minY());
    EXPECT_EQ(list.cellForRowAtIndexPath({0, 50'000})->frame(), far);
    // Only rows near the target get measured, far fewer than the 50,000 above it.
    EXPECT_LT(source.measured.size(), 100u);

    // A reload starts from the estimates again and measures only what is in view.
    source.measured.clear();
    list.reloadData();
    EXPECT_LT(source.measured.size(), 40u);
}

TEST_F(ListViewTest, TapSelectsARowAndReloadAsksAgain)
{
    RowSource source;
    source.heights = {{44, 44, 44}};
    auto table = std::make_unique<TableView>(Rect{0, 0, 320, 480});
    table->registerClass<CountingCell>("row");
    table->setDataSource(&source);
    table->setDelegate(&source);
    TableView& list = host(std::move(table));
    // Dequeuing an identifier with no registered class yields null.
    EXPECT_EQ(list.dequeueReusableCellWithIdentifier("nobody registered this"), nullptr);

    // y=50 lies in row 1, which spans 44-88.
    tap({10, 50});
    EXPECT_EQ(source.selected, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(list.indexPathForSelectedRow(), std::nullopt) << "the delegate deselected it at once";

    // Selecting in code does not call the delegate (selected still holds one entry at the end), so
    // the row stays selected.
    list.selectRowAtIndexPath(IndexPath{0, 2}, false, TableViewScrollPosition::None);
    EXPECT_TRUE(list.cellForRowAtIndexPath({0, 2})->isSelected());

    source.heights = {{44, 300}};
    source.displayed.clear();
    // A reload to two rows clears the selection and shows both rows again.
    list.reloadData();
    EXPECT_EQ(list.numberOfRowsInSection(0), 2);
    EXPECT_EQ(list.indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(list.rectForRowAtIndexPath({0, 1}).height(), 300);
    EXPECT_EQ(source.displayed.size(), 2u);

    source.heights = {{44, 60}};
    // Reloading a single row asks its height again.
    list.reloadRowsAtIndexPaths({{0, 1}});
    EXPECT_EQ(list.rectForRowAtIndexPath({0, 1}).height(), 60);

    // With selection off, the tap on row 0 reaches no delegate, so selected keeps the single
    // earlier entry.
    list.setAllowsSelection(false);
    tap({10, 10});
    EXPECT_EQ(source.selected.size(), 1u);
}

// One section whose item count and sizes come from sizes; records selected items.
class ChipSource : public Weakable, public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    std::vector<Size> sizes;
    std::vector<IndexPath> selected;
    int collectionViewNumberOfItemsInSection(CollectionView&, int) override
    {
        return static_cast<int>(sizes.size());
    }
    CollectionViewCell* collectionViewCellForItemAtIndexPath(CollectionView& collection,
                                                             const IndexPath& indexPath) override
    {
        return collection.dequeueReusableCellWithReuseIdentifier("chip", indexPath);
    }
    Size collectionViewLayoutSizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout&,
                                                    const IndexPath& indexPath) override
    {
        return sizes[indexPath.row];
    }
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) override
    {
        selected.push_back(indexPath);
    }
};

TEST_F(ListViewTest, FlowLayoutPlacesItemsInLines)
{
    struct Case {
        const char* name;
        double lineSpacing;
        double itemSpacing;
        EdgeInsets inset;
        std::vector<Size> sizes;
        std::vector<Rect> expected;
        Size contentSize;
    };
    const Case cases[] = {
        {"two halves per line with no spacing",
         0,
         0,
         {},
         {{160, 110}, {160, 110}, {160, 110}},
         {{0, 0, 160, 110}, {160, 0, 160, 110}, {0, 110, 160, 110}},
         {320, 220}},
        {"spacing leaves one half per line",
         10,
         10,
         {},
         {{160, 110}, {160, 110}},
         {{0, 0, 160, 110}, {0, 120, 160, 110}},
         {320, 230}},
        {"full lines spread, the last one keeps the minimum spacing",
         5,
         10,
         {10, 10, 10, 10},
         {{100, 40}, {100, 40}, {100, 40}, {50, 20}},
         {{10, 10, 100, 40}, {210, 10, 100, 40}, {10, 55, 100, 40}, {120, 65, 50, 20}},
         {320, 105}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ChipSource source;
        source.sizes = testCase.sizes;
        auto collection = std::make_unique<CollectionView>(Rect{0, 0, 320, 480});
        collection->registerClass<CollectionViewCell>("chip");
        collection->collectionViewLayout().setMinimumLineSpacing(testCase.lineSpacing);
        collection->collectionViewLayout().setMinimumInteritemSpacing(testCase.itemSpacing);
        collection->collectionViewLayout().setSectionInset(testCase.inset);
        collection->setDataSource(&source);
        collection->setDelegate(&source);
        CollectionView& grid = host(std::move(collection));
        for (size_t item = 0; item < testCase.expected.size(); ++item)
            EXPECT_EQ(grid.frameForItemAtIndexPath({0, static_cast<int>(item)}), testCase.expected[item])
                << "item " << item;
        EXPECT_EQ(grid.contentSize(), testCase.contentSize);
        // Removing the grid leaves the window with no list from an earlier case.
        grid.removeFromSuperview();
    }
}

TEST_F(ListViewTest, CollectionReusesCellsAndReportsContentSizeChanges)
{
    ChipSource source;
    // 52 items two per line make 26 lines of 110 = 2860; lines start at 0, 110, 220, 330 and 440,
    // so five lines and ten cells touch the 480-point view.
    source.sizes = std::vector<Size>(52, Size{160, 110});
    auto collection = std::make_unique<CollectionView>(Rect{0, 0, 320, 480});
    collection->registerClass<CollectionViewCell>("chip");
    collection->collectionViewLayout().setMinimumLineSpacing(0);
    collection->collectionViewLayout().setMinimumInteritemSpacing(0);
    collection->setDataSource(&source);
    collection->setDelegate(&source);
    CollectionView& grid = host(std::move(collection));
    EXPECT_EQ(grid.contentSize(), (Size{320, 26 * 110}));
    EXPECT_EQ(grid.visibleCells().size(), 10u) << "five lines of two reach into the 480-point view";

    std::vector<Value> heights;
    // The observation lasts as long as this variable, so every change in the rest of the test is
    // recorded.
    auto observation = grid.observe(
        "contentSize", [&](const KeyValueChange& change) { heights.push_back(change.newValue); });
    // Three items make two lines, 220 high; the reload must report exactly one change.
    source.sizes.resize(3);
    grid.reloadData();
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0].asSize(), (Size{320, 220}));
    EXPECT_EQ(grid.visibleCells().size(), 3u);

    tap({100, 150});
    EXPECT_EQ(source.selected, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_TRUE(grid.cellForItemAtIndexPath({0, 2})->isSelected());
}

TEST(ReusableCellTest, APrototypesSubviewsFollowTheCellsSizeBeforeAnyLayoutPass)
{
    // A storyboard prototype: made at its designed size, subviews laid out against it, then the list
    // sizes the cell. A stretching subview must stretch with it at once.
    for (auto* cell : std::initializer_list<ReusableCell*>{new TableViewCell, new CollectionViewCell}) {
        // Owning each raw pointer frees both cells when the loop body ends.
        std::unique_ptr<ReusableCell> owner(cell);
        SCOPED_TRACE(cell->className());
        cell->setFrame(Rect{0, 0, 100, 40});
        auto& label = cell->contentView().addSubview(std::make_unique<View>(Rect{10, 5, 80, 30}));
        label.setAutoresizingMask(AutoresizingMask::FlexibleWidth);
        cell->setFrame(Rect{0, 0, 300, 40});
        EXPECT_EQ(cell->contentView().frame(), (Rect{0, 0, 300, 40}));
        // The cell grew 200 points wider, so the flexible-width subview grows from 80 to 280 with
        // its 10-point margins kept.
        EXPECT_EQ(label.frame(), (Rect{10, 5, 280, 30}));
    }
}

} // namespace
} // namespace platform
