// One frame of the app's two list screens: the 52-category collection view and a 200-phrase table,
// each laid out (cells taken from their reuse queues) and drawn with Cairo and Pango. The goal is
// under 8 ms a frame (a 120 Hz budget) in the release build.
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

using namespace platform;

// A cell like the app's: an icon and a label, or three labels for a phrase.
template<typename Base> class TextCell : public Base {
public:
    // Stacks three labels 30 points apart (y at 10, 40 and 70) and adds the icon last, so it is
    // drawn over the first label. The content view owns every subview, and only raw pointers are
    // kept.
    TextCell()
    {
        for (int index = 0; index < 3; ++index) {
            auto label = std::make_unique<Label>(Rect{10, 10.0 + 30 * index, 300, 24});
            labels.push_back(label.get());
            this->contentView().addSubview(std::move(label));
        }
        auto icon = std::make_unique<ImageView>(Rect{10, 10, 60, 60});
        icon->setImage(Image::createFilled({60, 60}, 0xffca2329));
        this->contentView().addSubview(std::move(icon));
    }
    // Non-owning pointers to the three labels in creation order, so the data source can set their
    // text after a dequeue without searching the subviews.
    std::vector<Label*> labels;
};

// A single object serves as data source and delegate for both lists, so each benchmark makes its
// own on the stack, declared before the list that points to it.
class Lists : public platform::Weakable,
              public CollectionViewDataSource,
              public CollectionViewDelegateFlowLayout,
              public TableViewDataSource,
              public TableViewDelegate {
public:
    int collectionViewNumberOfItemsInSection(CollectionView&, int) override { return 52; }
    CollectionViewCell* collectionViewCellForItemAtIndexPath(CollectionView& collection,
                                                             const IndexPath& indexPath) override
    {
        // The cast holds only because "CategoryCell" is registered with
        // TextCell<CollectionViewCell> below; a different registration would make it undefined.
        auto* cell = static_cast<TextCell<CollectionViewCell>*>(
            collection.dequeueReusableCellWithReuseIdentifier("CategoryCell", indexPath));
        cell->labels[0]->setText("Category " + std::to_string(indexPath.row));
        return cell;
    }
    Size collectionViewLayoutSizeForItemAtIndexPath(CollectionView& collection, CollectionViewFlowLayout&,
                                                    const IndexPath&) override
    {
        // Half the width with zero interitem spacing gives two cells a row: on a 375-point screen
        // each is 187.5 by 110, and 52 items make 26 rows.
        return {collection.frame().width() * 0.5, 110};
    }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 200; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        auto* cell = static_cast<TextCell<TableViewCell>*>(
            table.dequeueReusableCellWithIdentifier("PhraseCell", indexPath));
        cell->labels[0]->setText("Phrase " + std::to_string(indexPath.row));
        cell->labels[1]->setText("你好，很高兴认识你");
        cell->labels[2]->setText("nǐ hǎo, hěn gāoxìng rènshi nǐ");
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& indexPath) override
    {
        // Heights cycle 100, 120, 140: row 4 gives 100 + 1 × 20 = 120, so rows differ and the
        // table cannot assume one height.
        return 100 + (indexPath.row % 3) * 20;
    }
};

template<typename List> void drawFrames(benchmark::State& state, List& list, double scrollStep)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 1334);
    cairo_t* context = cairo_create(surface);
    // The 750 by 1334 surface scaled by two draws the 375 by 667 screen at double pixel density.
    cairo_scale(context, 2, 2);
    double offset = 0;
    for (auto _ : state) {
        // Each frame scrolls a little, lays out the rows that came in and draws the screen.
        offset += scrollStep;
        // Once the offset would pass the last full screen (content height minus visible height),
        // it wraps to 0, so the run cycles through the list.
        if (offset > list.contentSize().height - list.bounds().height())
            offset = 0;
        list.setContentOffset({0, offset});
        // The layout comes after the new offset and before drawing, so the cells for the rows now
        // in view are in place when the frame is rendered.
        list.layoutIfNeeded();
        Renderer::render(list, context);
        cairo_surface_flush(surface);
    }
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

void BM_CollectionView52CellsFrame(benchmark::State& state)
{
    Lists lists;
    CollectionView collection({0, 0, 375, 667});
    collection.registerClass<TextCell<CollectionViewCell>>("CategoryCell");
    collection.collectionViewLayout().setMinimumInteritemSpacing(0);
    collection.collectionViewLayout().setMinimumLineSpacing(0);
    collection.setDataSource(&lists);
    collection.setDelegate(&lists);
    // Lays out once before timing, so the first timed frame does not pay for the initial layout.
    collection.layoutIfNeeded();
    drawFrames(state, collection, 37);
}
BENCHMARK(BM_CollectionView52CellsFrame)->Unit(benchmark::kMillisecond);

void BM_Table200RowsFrame(benchmark::State& state)
{
    Lists lists;
    TableView table({0, 0, 375, 667});
    table.registerClass<TextCell<TableViewCell>>("PhraseCell");
    table.setDataSource(&lists);
    table.setDelegate(&lists);
    table.layoutIfNeeded();
    drawFrames(state, table, 53);
}
BENCHMARK(BM_Table200RowsFrame)->Unit(benchmark::kMillisecond);

// A full reload: every row height asked again, then one frame.
void BM_Table200RowsReload(benchmark::State& state)
{
    Lists lists;
    TableView table({0, 0, 375, 667});
    table.registerClass<TextCell<TableViewCell>>("PhraseCell");
    table.setDataSource(&lists);
    table.setDelegate(&lists);
    // There is no layout before the loop, because the reload and the layout after it are what is
    // timed each iteration.
    for (auto _ : state) {
        table.reloadData();
        table.layoutIfNeeded();
        benchmark::DoNotOptimize(table.visibleCells().size());
    }
}
BENCHMARK(BM_Table200RowsReload)->Unit(benchmark::kMillisecond);

} // namespace
