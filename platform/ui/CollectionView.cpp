/*
 * Computes a flow layout of item frames per section, then keeps on-screen cells matched to the
 * frames in view. The layout asks the collection's delegate for sizes, insets and spacings when it
 * is a flow delegate, and otherwise uses a default instance that answers with the layout's own
 * settings. The collection view caches the frames and content size; a layout change, a new data
 * source or delegate, or a width change marks them stale for the next layoutSubviews. Each layout
 * pass or offset change recycles cells that left the bounds, then asks the data source for newly
 * visible items and claims them through the recycler. One selected index path is kept apart from
 * the cells and reapplied to each cell as it appears.
 */
#include "platform/ui/CollectionView.h"

#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// NaN, infinite, negative and zero values all become 0.
double sanitized(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// How one section's items flow: "across" runs along a line, "along" down the lines.
struct SectionFlow {
    bool vertical;
    double startAcross;
    double endAcross;
    double itemSpacing;
    double lineSpacing;
};

// The frames of a section's items in lines from `along` on; moves `along` past the last line.
std::vector<Rect> flowInLines(const std::vector<Size>& sizes, const SectionFlow& flow, double& along)
{
    const bool vertical = flow.vertical;
    auto acrossSize = [&](size_t item) { return vertical ? sizes[item].width : sizes[item].height; };
    auto alongSize = [&](size_t item) { return vertical ? sizes[item].height : sizes[item].width; };
    const size_t items = sizes.size();
    std::vector<Rect> frames(items);
    size_t lineStart = 0;
    // With a span of 0–100, 30-wide items and spacing 10: two items use 70 and a third would need
    // 110, so the line holds two; not being last, its gap widens to 10 + 30 = 40, placing the
    // items at 0 and 70 so the line ends at 100.
    while (lineStart < items) {
        // Take items while they fit; a line always takes at least one. A small tolerance keeps
        // halves of an odd width on one line.
        size_t lineEnd = lineStart + 1;
        double used = acrossSize(lineStart);
        while (lineEnd < items &&
               used + flow.itemSpacing + acrossSize(lineEnd) <= flow.endAcross - flow.startAcross + 1e-6) {
            used += flow.itemSpacing + acrossSize(lineEnd);
            ++lineEnd;
        }
        size_t count = lineEnd - lineStart;
        bool lastLine = lineEnd == items;
        double gap = flow.itemSpacing;
        // The last line and any one-item line keep the minimum spacing and start at the leading
        // edge rather than being spread.
        if (!lastLine && count > 1)
            gap = flow.itemSpacing +
                  (flow.endAcross - flow.startAcross - used) / static_cast<double>(count - 1);
        // The line is as thick as its largest item along the scroll axis.
        double lineSize = 0;
        for (size_t item = lineStart; item < lineEnd; ++item)
            lineSize = std::max(lineSize, alongSize(item));
        double across = flow.startAcross;
        for (size_t item = lineStart; item < lineEnd; ++item) {
            // Items shorter than the line are centred in it, as the platform's flow does.
            double at = along + (lineSize - alongSize(item)) / 2;
            frames[item] = vertical ? Rect{across, at, acrossSize(item), alongSize(item)}
                                    : Rect{at, across, alongSize(item), acrossSize(item)};
            across += acrossSize(item) + gap;
        }
        along += lineSize;
        lineStart = lineEnd;
        // Line spacing goes only between lines, not after the last one.
        if (lineStart < items)
            along += flow.lineSpacing;
    }
    return frames;
}

} // namespace

// These default answers return the layout's own settings; the fallback instance gives them when
// the delegate is not a flow delegate.
Size CollectionViewDelegateFlowLayout::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView&, CollectionViewFlowLayout& layout, const IndexPath&)
{
    return layout.itemSize();
}

EdgeInsets CollectionViewDelegateFlowLayout::collectionViewLayoutInsetForSectionAtIndex(
    CollectionView&, CollectionViewFlowLayout& layout, int)
{
    return layout.sectionInset();
}

double CollectionViewDelegateFlowLayout::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    CollectionView&, CollectionViewFlowLayout& layout, int)
{
    return layout.minimumLineSpacing();
}

double CollectionViewDelegateFlowLayout::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    CollectionView&, CollectionViewFlowLayout& layout, int)
{
    return layout.minimumInteritemSpacing();
}

void CollectionViewFlowLayout::setItemSize(Size size)
{
    // An invalid item size is ignored and the old one kept, whereas bad spacings are turned into
    // 0.
    if (!size.isFinite() || size.width < 0 || size.height < 0)
        return;
    m_itemSize = size;
    changed();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing)
{
    m_minimumLineSpacing = sanitized(spacing);
    changed();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing)
{
    m_minimumInteritemSpacing = sanitized(spacing);
    changed();
}

void CollectionViewFlowLayout::setSectionInset(EdgeInsets insets)
{
    if (!insets.isFinite())
        return;
    m_sectionInset = insets;
    changed();
}

void CollectionViewFlowLayout::changed()
{
    // The collection view's constructor installs a handler here that marks its frames stale and
    // requests layout.
    if (m_changed)
        m_changed();
}

CollectionViewFlowLayout::Result CollectionViewFlowLayout::layout(CollectionView& collection)
{
    Result result;
    auto* source = collection.dataSource();
    if (!source)
        return result;
    CollectionViewDelegateFlowLayout fallback;
    // A delegate that is not a flow delegate gets the local fallback, whose answers come from this
    // layout.
    auto* flowDelegate = dynamic_cast<CollectionViewDelegateFlowLayout*>(collection.collectionDelegate());
    CollectionViewDelegateFlowLayout& questions = flowDelegate ? *flowDelegate : fallback;
    bool vertical = m_scrollDirection == CollectionViewScrollDirection::Vertical;
    Rect bounds = collection.bounds();
    // "Across" runs along a line, "along" down the lines.
    double acrossExtent = vertical ? bounds.width() : bounds.height();
    double along = 0;
    // Negative counts from the data source are treated as 0.
    int sections = std::max(0, source->numberOfSectionsInCollectionView(collection));
    for (int section = 0; section < sections; ++section) {
        EdgeInsets inset = questions.collectionViewLayoutInsetForSectionAtIndex(collection, *this, section);
        // Bad answers are cleaned up rather than rejected: non-finite insets become zero and
        // spacings and sizes go through sanitized.
        if (!inset.isFinite())
            inset = {};
        double lineSpacing = sanitized(
            questions.collectionViewLayoutMinimumLineSpacingForSectionAtIndex(collection, *this, section));
        double itemSpacing = sanitized(questions.collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
            collection, *this, section));
        // In a vertical layout 320 wide with left and right insets of 10, lines run from 10 to
        // 310.
        double startAcross = vertical ? inset.left : inset.top;
        double endAcross = acrossExtent - (vertical ? inset.right : inset.bottom);
        // along runs on across sections: each adds its leading inset, its lines and its trailing
        // inset, with no other gap between sections.
        along += vertical ? inset.top : inset.left;

        int items = std::max(0, source->collectionViewNumberOfItemsInSection(collection, section));
        std::vector<Size> sizes;
        sizes.reserve(items);
        for (int item = 0; item < items; ++item) {
            Size size =
                questions.collectionViewLayoutSizeForItemAtIndexPath(collection, *this, {section, item});
            sizes.push_back({sanitized(size.width), sanitized(size.height)});
        }
        auto frames = flowInLines(sizes, {vertical, startAcross, endAcross, itemSpacing, lineSpacing}, along);
        along += vertical ? inset.bottom : inset.right;
        result.frames.push_back(std::move(frames));
    }
    // The content spans the full bounds across and the summed extent along the scroll axis.
    result.contentSize = vertical ? Size{acrossExtent, along} : Size{along, acrossExtent};
    return result;
}

CollectionView::CollectionView() : CollectionView(Rect{}) {}

CollectionView::CollectionView(const Rect& frame) : ScrollView(frame)
{
    // The handler captures this, so it must not outlive the collection view.
    m_layout.setChangeHandler([this] {
        m_needsReload = true;
        setNeedsLayout();
    });
}

CollectionView::~CollectionView() = default;

void CollectionView::setDataSource(WeakPtr<CollectionViewDataSource> dataSource)
{
    m_dataSource = dataSource;
    m_needsReload = true;
    setNeedsLayout();
}

void CollectionView::setDelegate(WeakPtr<CollectionViewDelegate> delegate)
{
    m_collectionDelegate = delegate;
    // Also handing the delegate to ScrollView lets it receive scroll callbacks.
    ScrollView::setDelegate(delegate);
    m_needsReload = true;
    setNeedsLayout();
}

void CollectionView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory)
{
    m_cells.registerFactory(reuseIdentifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                                           const IndexPath&)
{
    // The index path is not used; the cell stays lent until updateVisibleContent claims it.
    return m_cells.dequeue(reuseIdentifier);
}

// Counts come from the cached frames, so they reflect the last computeLayout rather than the data
// source's current answers.
int CollectionView::numberOfItemsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return static_cast<int>(m_frames[section].size());
}

bool CollectionView::isValid(const IndexPath& indexPath) const
{
    return indexPath.row >= 0 && indexPath.row < numberOfItemsInSection(indexPath.section);
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& indexPath) const
{
    return isValid(indexPath) ? m_frames[indexPath.section][indexPath.row] : Rect{};
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const Point& point) const
{
    for (int section = 0; section < numberOfSections(); ++section) {
        for (int item = 0; item < numberOfItemsInSection(section); ++item) {
            // A linear scan in section and item order; the first frame containing the point wins.
            if (m_frames[section][item].contains(point))
                return IndexPath{section, item};
        }
    }
    return std::nullopt;
}

void CollectionView::reloadData()
{
    MAIN_THREAD_ONLY();
    // All cells return to their queues and the selection is dropped before the frames are rebuilt
    // and refilled.
    m_cells.recycleAll();
    m_selected.reset();
    computeLayout();
    updateVisibleContent();
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    // Only the given items lose their cells, so updateVisibleContent asks the data source for them
    // again; the selection is kept.
    for (auto& indexPath : indexPaths)
        m_cells.recycle(indexPath);
    computeLayout();
    updateVisibleContent();
}

void CollectionView::computeLayout()
{
    m_needsReload = false;
    // The width is recorded so that layoutSubviews recomputes only when it changes or a reload is
    // pending.
    m_laidOutWidth = bounds().width();
    auto result = m_layout.layout(*this);
    m_frames = std::move(result.frames);
    setContentSize(result.contentSize);
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (m_needsReload || m_laidOutWidth != bounds().width())
        computeLayout();
    updateVisibleContent();
}

void CollectionView::contentOffsetDidChange()
{
    updateVisibleContent();
}

void CollectionView::updateVisibleContent()
{
    Rect visible = bounds();
    // Runs first so that cells for items that no longer exist after a relayout, or whose frames
    // left the bounds, are freed before new ones are fetched.
    m_cells.recycleIf([&](const IndexPath& indexPath) {
        return !isValid(indexPath) || !frameForItemAtIndexPath(indexPath).intersects(visible);
    });
    auto* source = m_dataSource.get();
    // Without a data source, cells that left are still recycled but no new ones appear.
    if (!source)
        return;
    for (int section = 0; section < numberOfSections(); ++section) {
        for (int item = 0; item < numberOfItemsInSection(section); ++item) {
            IndexPath indexPath{section, item};
            const Rect& frame = m_frames[section][item];
            if (!frame.intersects(visible))
                continue;
            // A cell already on screen only gets its frame updated, since a relayout may have
            // moved it.
            if (CollectionViewCell* cell = m_cells.visibleCell(indexPath)) {
                cell->setFrame(frame);
                continue;
            }
            // The data source is expected to return a dequeued cell, which is still lent until
            // claim moves it into this view.
            CollectionViewCell* cell = source->collectionViewCellForItemAtIndexPath(*this, indexPath);
            if (!cell)
                continue;
            m_cells.claim(cell, indexPath, *this, frame);
            // A reused cell may carry an old selection, so the state is set from m_selected,
            // without animation.
            cell->setSelected(m_selected == indexPath, false);
            if (auto* delegate = m_collectionDelegate.get())
                delegate->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, indexPath);
        }
    }
    // Cells dequeued during this pass but never claimed go back to their queues.
    m_cells.recycleUnclaimed();
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const
{
    if (!m_selected)
        return {};
    return {*m_selected};
}

void CollectionView::selectItemAtIndexPath(const IndexPath& indexPath, bool animated)
{
    // An invalid path is ignored; the previous item is deselected first, with no delegate calls,
    // unlike a tap.
    if (!isValid(indexPath))
        return;
    if (m_selected && *m_selected != indexPath)
        deselectItemAtIndexPath(*m_selected, animated);
    m_selected = indexPath;
    if (auto* cell = m_cells.visibleCell(indexPath))
        cell->setSelected(true, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool animated)
{
    // Only the selected path clears the selection; any other path does nothing.
    if (m_selected != indexPath)
        return;
    m_selected.reset();
    if (auto* cell = m_cells.visibleCell(indexPath))
        cell->setSelected(false, animated);
}

void CollectionView::didTapContent(const Point& point)
{
    if (!m_allowsSelection)
        return;
    auto indexPath = indexPathForItemAtPoint(point);
    if (!indexPath)
        return;
    // Tapping the item already selected skips the deselect but still selects it again and reports
    // didSelect again.
    if (m_selected && *m_selected != *indexPath) {
        IndexPath previous = *m_selected;
        deselectItemAtIndexPath(previous, false);
        if (auto* delegate = m_collectionDelegate.get())
            delegate->collectionViewDidDeselectItemAtIndexPath(*this, previous);
    }
    selectItemAtIndexPath(*indexPath, false);
    if (auto* delegate = m_collectionDelegate.get())
        delegate->collectionViewDidSelectItemAtIndexPath(*this, *indexPath);
}

} // namespace platform
