/*
 * Lays out a vertically scrolling table of sections and rows. The data source supplies counts,
 * titles and cells; the delegate, or a default TableViewDelegate, supplies heights and header
 * views. computeGeometry collects per-section heights into m_sections. stackGeometry turns those
 * heights into tops and a content size. updateVisibleContent recycles cells that left the bounds
 * and asks the data source for rows that came in. Setters only set m_needsReload and request
 * layout; layoutSubviews recomputes when that flag is set or the width changed. With an estimated
 * row height, rows start at the estimate and are measured as they scroll into view, then
 * restacked.
 */
#include "platform/ui/TableView.h"

#include "platform/runloop/MainThread.h"

#include <algorithm>

namespace platform {

namespace {
// Used when no sectionHeaderHeight is set but the data source gives the section a title.
constexpr double titledHeaderHeight = 28;
}

TableViewHeaderFooterView::TableViewHeaderFooterView()
{
    m_textLabel = &addSubview(std::make_unique<Label>());
    m_textLabel->setFont(Font::boldSystemFont(14));
    // tintColorDidChange copies the tint into the background, so the tint is the header's fill.
    setTintColor(Color::fromWhite(0.94));
}

void TableViewHeaderFooterView::tintColorDidChange()
{
    setBackgroundColor(tintColor());
}

void TableViewHeaderFooterView::layoutSubviews()
{
    View::layoutSubviews();
    // The title sits 15 points in from each side, at full height.
    m_textLabel->setFrame(bounds().insetBy(15, 0));
}

double TableViewDelegate::tableViewHeightForRowAtIndexPath(TableView& table, const IndexPath&)
{
    return table.rowHeight();
}

// An explicit sectionHeaderHeight wins. Otherwise a titled section gets 28 and an untitled one 0,
// meaning no header.
double TableViewDelegate::tableViewHeightForHeaderInSection(TableView& table, int section)
{
    if (table.sectionHeaderHeight() > 0)
        return table.sectionHeaderHeight();
    auto* source = table.dataSource();
    return source && source->tableViewTitleForHeaderInSection(table, section) ? titledHeaderHeight : 0;
}

double TableViewDelegate::tableViewHeightForFooterInSection(TableView& table, int)
{
    return table.sectionFooterHeight();
}

TableView::TableView()
{
    setBackgroundColor(Color::whiteColor());
}

TableView::TableView(const Rect& frame) : ScrollView(frame)
{
    setBackgroundColor(Color::whiteColor());
}

TableView::~TableView() = default;

void TableView::setDataSource(WeakPtr<TableViewDataSource> dataSource)
{
    m_dataSource = dataSource;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setDelegate(WeakPtr<TableViewDelegate> delegate)
{
    m_tableDelegate = delegate;
    ScrollView::setDelegate(delegate);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    // Non-finite or negative values are ignored; 0 is accepted.
    if (!std::isfinite(height) || height < 0)
        return;
    m_rowHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setEstimatedRowHeight(double height)
{
    // Also returns when the value is unchanged, so the same estimate triggers no reload.
    if (!std::isfinite(height) || height < 0 || height == m_estimatedRowHeight)
        return;
    m_estimatedRowHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height)
{
    if (!std::isfinite(height) || height < 0)
        return;
    m_sectionHeaderHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double height)
{
    if (!std::isfinite(height) || height < 0)
        return;
    m_sectionFooterHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::unique_ptr<View> view)
{
    // A reload is needed because stacking starts below the header's height, so every row moves.
    m_headerView.reset(std::move(view));
    if (m_headerView)
        m_headerView.placeIn(*this);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::unique_ptr<View> view)
{
    m_footerView.reset(std::move(view));
    if (m_footerView)
        m_footerView.placeIn(*this);
    m_needsReload = true;
    setNeedsLayout();
}

void TableView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory)
{
    m_cells.registerFactory(reuseIdentifier, std::move(factory));
}

// The overload below ignores the index path; both dequeue the same way.
TableViewCell* TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier)
{
    return m_cells.dequeue(reuseIdentifier);
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                            const IndexPath&)
{
    return m_cells.dequeue(reuseIdentifier);
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    // The count comes from the last computed geometry, not from the data source, so it lags until
    // computeGeometry runs.
    return static_cast<int>(m_sections[section].rowTops.size());
}

bool TableView::isValid(const IndexPath& indexPath) const
{
    return indexPath.row >= 0 && indexPath.row < numberOfRowsInSection(indexPath.section);
}

void TableView::reloadData()
{
    MAIN_THREAD_ONLY();
    // Index paths may now name other rows, so every cell, the selection and the highlight are
    // dropped. Then geometry and cells are rebuilt at once, not at the next layout.
    m_cells.recycleAll();
    m_selected.reset();
    m_highlighted.reset();
    m_needsReload = true;
    computeGeometry();
    updateVisibleContent();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    // Heights may change with the rows; the geometry is recomputed and the rows' cells asked anew.
    for (auto& indexPath : indexPaths)
        m_cells.recycle(indexPath);
    computeGeometry();
    updateVisibleContent();
}

namespace {

double sanitizedHeight(double height)
{
    // NaN, infinities, zero and negatives all become 0.
    return std::isfinite(height) && height > 0 ? height : 0.0;
}

} // namespace

// Asks the data source and delegate for every section height and for every row height (or only
// for the estimate); a height that is not a finite non-negative number counts as 0.
void TableView::computeGeometry()
{
    m_needsReload = false;
    // Old section headers come off before their records are cleared. New ones are made below,
    // after stacking.
    for (auto& [section, header] : m_sectionHeaders) {
        if (header)
            header->removeFromSuperview();
    }
    m_sectionHeaders.clear();
    m_sections.clear();
    auto* source = m_dataSource.get();
    auto* delegate = m_tableDelegate.get();
    TableViewDelegate fallback;
    // Without a delegate, the default one answers from the table's own height properties.
    TableViewDelegate& heights = delegate ? *delegate : fallback;
    // No data source means no sections, and a negative count clamps to 0.
    int sectionCount = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;
    for (int section = 0; section < sectionCount; ++section) {
        Section geometry;
        geometry.headerHeight = sanitizedHeight(heights.tableViewHeightForHeaderInSection(*this, section));
        int rows = std::max(0, source->tableViewNumberOfRowsInSection(*this, section));
        // Estimate path: every row starts at the estimate, unmeasured, for measureRowsIn to
        // correct later.
        if (m_estimatedRowHeight > 0) {
            geometry.rowHeights.assign(rows, m_estimatedRowHeight);
            geometry.rowMeasured.assign(rows, false);
        } else {
            geometry.rowHeights.reserve(rows);
            for (int row = 0; row < rows; ++row) {
                geometry.rowHeights.push_back(
                    sanitizedHeight(heights.tableViewHeightForRowAtIndexPath(*this, {section, row})));
                // A cell taken only to measure goes back to its queue for the next row's question.
                m_cells.recycleUnclaimed();
            }
            geometry.rowMeasured.assign(rows, true);
        }
        geometry.footerHeight = sanitizedHeight(heights.tableViewHeightForFooterInSection(*this, section));
        m_sections.push_back(std::move(geometry));
    }
    // Cells lent only to measure go back to their queues.
    m_cells.recycleUnclaimed();
    // Must come before the header loop, because rectForHeaderInSection reads headerTop.
    stackGeometry();
    for (int section = 0; section < sectionCount; ++section) {
        // A zero-height section gets no header view.
        if (m_sections[section].headerHeight <= 0)
            continue;
        std::unique_ptr<View> header =
            delegate ? delegate->tableViewViewForHeaderInSection(*this, section) : nullptr;
        // With no delegate view, a plain header shows the data source's title if it has one.
        if (!header) {
            auto plain = std::make_unique<TableViewHeaderFooterView>();
            if (auto title = source->tableViewTitleForHeaderInSection(*this, section))
                plain->textLabel().setText(*title);
            header = std::move(plain);
        }
        header->setFrame(rectForHeaderInSection(section));
        View& placed = addSubview(std::move(header));
        // Held weakly; a header removed elsewhere reads as null, which the loops over
        // m_sectionHeaders skip.
        m_sectionHeaders[section] = WeakPtr<View>(&placed);
        if (delegate)
            delegate->tableViewWillDisplayHeaderViewForSection(*this, placed, section);
    }
}

void TableView::stackGeometry()
{
    // Example: no table header, one section with a 28-point header, rows of 44 and 44, and no
    // footer. That gives headerTop 0, rowTops 28 and 72, footerTop 116 and a content height of
    // 116.
    double y = m_headerView ? m_headerView.get()->frame().height() : 0;
    for (auto& geometry : m_sections) {
        geometry.headerTop = y;
        y += geometry.headerHeight;
        geometry.rowTops.resize(geometry.rowHeights.size());
        for (std::size_t row = 0; row < geometry.rowHeights.size(); ++row) {
            geometry.rowTops[row] = y;
            y += geometry.rowHeights[row];
        }
        geometry.footerTop = y;
        y += geometry.footerHeight;
    }
    if (View* footer = m_footerView.get()) {
        footer->setFrame({0, y, bounds().width(), footer->frame().height()});
        y += footer->frame().height();
    }
    if (View* header = m_headerView.get())
        header->setFrame({0, 0, bounds().width(), header->frame().height()});
    // The content width tracks the bounds; layoutSubviews compares the two to spot a width change.
    setContentSize({bounds().width(), y});
    for (auto& [section, header] : m_sectionHeaders) {
        if (header)
            header->setFrame(rectForHeaderInSection(section));
    }
}

template<typename Visit> void TableView::forEachRowIn(double top, double bottom, Visit visit)
{
    for (int section = 0; section < numberOfSections(); ++section) {
        auto& tops = m_sections[section].rowTops;
        // upper_bound finds the first row starting below top; one back is the row containing top.
        // With tops 0, 50, 100 and top 60, that is index 2, then row 1.
        auto first = std::upper_bound(tops.begin(), tops.end(), top);
        int row = first == tops.begin() ? 0 : static_cast<int>(first - tops.begin()) - 1;
        // Stops at the first row starting at or below bottom.
        for (; row < static_cast<int>(tops.size()) && tops[row] < bottom; ++row)
            visit(IndexPath{section, row});
    }
}

bool TableView::measureRowsIn(const Rect& area)
{
    // Without an estimate, every row was already measured in computeGeometry.
    if (m_estimatedRowHeight <= 0)
        return false;
    TableViewDelegate fallback;
    auto* delegate = m_tableDelegate.get();
    TableViewDelegate& heights = delegate ? *delegate : fallback;
    bool changed = false;
    forEachRowIn(area.minY(), area.maxY(), [&](const IndexPath& indexPath) {
        Section& geometry = m_sections[indexPath.section];
        // Each row is measured at most once until the geometry is recomputed.
        if (geometry.rowMeasured[indexPath.row])
            return;
        geometry.rowMeasured[indexPath.row] = true;
        double height = sanitizedHeight(heights.tableViewHeightForRowAtIndexPath(*this, indexPath));
        m_cells.recycleUnclaimed();
        // A row measuring exactly its estimate changes nothing.
        if (height == geometry.rowHeights[indexPath.row])
            return;
        geometry.rowHeights[indexPath.row] = height;
        changed = true;
    });
    // Restacks so later rows move. Callers loop, since shrunk rows can pull more rows into the
    // area.
    if (changed)
        stackGeometry();
    return changed;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (!isValid(indexPath))
        return {};
    const Section& section = m_sections[indexPath.section];
    return {0, section.rowTops[indexPath.row], bounds().width(), section.rowHeights[indexPath.row]};
}

Rect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    return {0, m_sections[section].headerTop, bounds().width(), m_sections[section].headerHeight};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const Point& point) const
{
    for (int section = 0; section < numberOfSections(); ++section) {
        const Section& geometry = m_sections[section];
        auto& tops = geometry.rowTops;
        // Rows are sorted by their top: find the last row starting at or above the point.
        auto after = std::upper_bound(tops.begin(), tops.end(), point.y);
        if (after == tops.begin())
            continue;
        int row = static_cast<int>(after - tops.begin()) - 1;
        // A point in a header, footer or past the last row matches no row here, and the next
        // section is tried.
        if (point.y < tops[row] + geometry.rowHeights[row])
            return IndexPath{section, row};
    }
    return std::nullopt;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Rows and headers take the bounds width, so a width change needs new geometry.
    if (m_needsReload || contentSize().width != bounds().width())
        computeGeometry();
    updateVisibleContent();
}

void TableView::contentOffsetDidChange()
{
    updateVisibleContent();
}

void TableView::updateVisibleContent()
{
    Rect visible = bounds();
    // Rows measured as they come in may shrink and bring further rows into view.
    while (measureRowsIn(visible)) {
    }
    auto* source = m_dataSource.get();
    // Rows that left the visible area go back to their queues first, so the rows coming in reuse them.
    m_cells.recycleIf([&](const IndexPath& indexPath) {
        // Paths no longer valid, for example after the data shrank, are recycled too.
        return !isValid(indexPath) || !rectForRowAtIndexPath(indexPath).intersects(visible);
    });
    // Recycling still happens without a data source; only the asking for cells stops.
    if (!source)
        return;
    forEachRowIn(visible.minY(), visible.maxY(), [&](const IndexPath& indexPath) {
        Rect frame = rectForRowAtIndexPath(indexPath);
        if (!frame.intersects(visible))
            return;
        // A row that already has a cell only gets its frame updated, since restacking may have
        // moved it.
        if (TableViewCell* cell = m_cells.visibleCell(indexPath)) {
            cell->setFrame(frame);
            return;
        }
        TableViewCell* cell = source->tableViewCellForRowAtIndexPath(*this, indexPath);
        if (!cell)
            return;
        m_cells.claim(cell, indexPath, *this, frame);
        // The cell's selection is set from m_selected, so only the selected row's cell shows as
        // selected.
        cell->setSelected(m_selected == indexPath, false);
        if (auto* delegate = m_tableDelegate.get())
            delegate->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, indexPath);
    });
    // A cell the data source dequeued but that was never claimed goes back to its queue.
    m_cells.recycleUnclaimed();
}

void TableView::touchDidBegin(const Point& point)
{
    if (!m_allowsSelection)
        return;
    m_highlighted = indexPathForRowAtPoint(point);
    if (m_highlighted) {
        if (auto* cell = m_cells.visibleCell(*m_highlighted))
            cell->setHighlighted(true, false);
    }
}

void TableView::touchDidEnd()
{
    if (!m_highlighted)
        return;
    if (auto* cell = m_cells.visibleCell(*m_highlighted))
        cell->setHighlighted(false, false);
    m_highlighted.reset();
}

void TableView::didTapContent(const Point& point)
{
    if (!m_allowsSelection)
        return;
    if (auto indexPath = indexPathForRowAtPoint(point)) {
        auto previous = m_selected;
        // The previous row is deselected, and the delegate told, before the new selection. Tapping
        // the selected row again only re-selects it.
        if (previous && previous != indexPath) {
            deselectRowAtIndexPath(*previous, false);
            if (auto* delegate = m_tableDelegate.get())
                delegate->tableViewDidDeselectRowAtIndexPath(*this, *previous);
        }
        selectRowAtIndexPath(indexPath, false, TableViewScrollPosition::None);
        if (auto* delegate = m_tableDelegate.get())
            delegate->tableViewDidSelectRowAtIndexPath(*this, *indexPath);
    }
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position)
{
    if (m_selected && m_selected != indexPath) {
        if (auto* cell = m_cells.visibleCell(*m_selected))
            cell->setSelected(false, animated);
    }
    // An absent or invalid path clears the selection.
    m_selected = indexPath && isValid(*indexPath) ? indexPath : std::nullopt;
    if (!m_selected)
        return;
    if (auto* cell = m_cells.visibleCell(*m_selected))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*m_selected, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (m_selected != indexPath)
        return;
    m_selected.reset();
    if (auto* cell = m_cells.visibleCell(indexPath))
        cell->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                       bool animated)
{
    // Scrolling before the first layout would otherwise work from stale geometry.
    if (m_needsReload)
        computeGeometry();
    if (!isValid(indexPath))
        return;
    double height = bounds().height();
    // The row and a screen around it take their real heights before the offset is worked out.
    Rect around = rectForRowAtIndexPath(indexPath);
    // Measures the row plus one screen above and below. It repeats because each pass can move the
    // row.
    while (measureRowsIn({0, around.minY() - height, bounds().width(), around.height() + 2 * height}))
        around = rectForRowAtIndexPath(indexPath);
    Rect row = rectForRowAtIndexPath(indexPath);
    Point offset = contentOffset();
    switch (position) {
    case TableViewScrollPosition::Top:
        offset.y = row.minY();
        break;
    case TableViewScrollPosition::Middle:
        // Example: a row at 100–150 in a 400-point view gives 125 − 200 = −75, which the clamp
        // below raises to the minimum.
        offset.y = row.midY() - height / 2;
        break;
    case TableViewScrollPosition::Bottom:
        offset.y = row.maxY() - height;
        break;
    case TableViewScrollPosition::None:
        scrollRectToVisible(row, animated);
        return;
    }
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    // Keeps the offset within the scrollable range, so a row near either end cannot go to the
    // requested position.
    offset.y = std::clamp(offset.y, minimum.y, maximum.y);
    setContentOffset(offset, animated);
}

} // namespace platform
