// A vertical list of rows in sections, with section headers and footers, fixed or measured row
// heights, selection, and cells taken from reuse queues (registered classes or storyboard
// prototypes). Only the rows in view have cells; the rest are asked for as they scroll in. The data
// source and delegate are held weakly. Main thread only.
#pragma once

#include "platform/ui/CellRecycler.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewSlot.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TableView;

// A section header or footer. Its background follows its tint colour (a clear tint shows what is
// behind it).
class TableViewHeaderFooterView : public View {
public:
    TableViewHeaderFooterView();
    std::string_view className() const override { return "TableViewHeaderFooterView"; }
    Label& textLabel() { return *m_textLabel; }
    void tintColorDidChange() override;
    void layoutSubviews() override;

private:
    Label* m_textLabel{nullptr};
};

class TableViewDataSource {
public:
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    // A cell dequeued from the table.
    virtual TableViewCell* tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int /*section*/)
    {
        return std::nullopt;
    }

protected:
    virtual ~TableViewDataSource() = default;
};

// Each default does what the platform does when the method is not implemented.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&);
    virtual double tableViewHeightForHeaderInSection(TableView&, int section);
    virtual double tableViewHeightForFooterInSection(TableView&, int section);
    // Null: the table makes a plain header when the section has a header height.
    virtual std::unique_ptr<View> tableViewViewForHeaderInSection(TableView&, int /*section*/)
    {
        return nullptr;
    }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void tableViewWillDisplayHeaderViewForSection(TableView&, View&, int /*section*/) {}
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
};

enum class TableViewScrollPosition {
    None,
    Top,
    Middle,
    Bottom,
};

enum class TableViewCellSeparatorStyle {
    None,
    SingleLine,
};

class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::unique_ptr<TableViewCell>()>;

    TableView();
    explicit TableView(const Rect& frame);
    ~TableView() override;

    std::string_view className() const override { return "TableView"; }

    TableViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDataSource(WeakPtr<TableViewDataSource>);
    TableViewDelegate* tableDelegate() const { return m_tableDelegate.get(); }
    // Also the scroll view delegate.
    void setDelegate(WeakPtr<TableViewDelegate>);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double);
    // When positive, rows stand at this height until they first come into view, and only then is the
    // delegate asked for their height: a list of many measured rows loads without measuring them all.
    // 0 (the default) asks every row's height on each reload.
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    void setEstimatedRowHeight(double);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { m_separatorStyle = style; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    View* tableHeaderView() const { return m_headerView.get(); }
    void setTableHeaderView(std::unique_ptr<View>);
    View* tableFooterView() const { return m_footerView.get(); }
    void setTableFooterView(std::unique_ptr<View>);

    // Reuse queues: a factory per identifier (a class, or a storyboard prototype).
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory);
    template<typename Cell> void registerClass(const std::string& reuseIdentifier)
    {
        registerCellFactory(reuseIdentifier, [] { return std::make_unique<Cell>(); });
    }
    // A cell for the identifier, or null when none is registered.
    TableViewCell* dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    TableViewCell* dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier, const IndexPath&);

    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>&);

    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    Rect rectForRowAtIndexPath(const IndexPath&) const;
    Rect rectForHeaderInSection(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(const Point&) const;
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const
    {
        return m_cells.visibleCell(indexPath);
    }
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const
    {
        return m_cells.indexPathForCell(cell);
    }
    std::vector<TableViewCell*> visibleCells() const { return m_cells.visibleCells(); }
    std::vector<IndexPath> indexPathsForVisibleRows() const { return m_cells.visibleIndexPaths(); }

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const std::optional<IndexPath>&, bool animated, TableViewScrollPosition);
    void deselectRowAtIndexPath(const IndexPath&, bool animated);
    void scrollToRowAtIndexPath(const IndexPath&, TableViewScrollPosition, bool animated);

    void layoutSubviews() override;

protected:
    void didTapContent(const Point&) override;
    void contentOffsetDidChange() override;
    void touchDidBegin(const Point&) override;
    void touchDidEnd() override;

private:
    struct Section {
        double headerTop{0};
        double headerHeight{0};
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        // False while a row stands at the estimated height.
        std::vector<bool> rowMeasured;
        double footerTop{0};
        double footerHeight{0};
    };

    void computeGeometry();
    // Places headers, rows and footers one after another from their heights; sets the content size.
    void stackGeometry();
    // Asks the height of every row in the area still at its estimate; answers whether any changed.
    bool measureRowsIn(const Rect& area);
    // The rows whose tops fall in [top, bottom) or that reach into it, section by section.
    template<typename Visit> void forEachRowIn(double top, double bottom, Visit);
    void updateVisibleContent();
    void updateHeaders(const Rect& visible);
    bool isValid(const IndexPath&) const;

    WeakPtr<TableViewDataSource> m_dataSource;
    WeakPtr<TableViewDelegate> m_tableDelegate;
    double m_rowHeight{44};
    double m_estimatedRowHeight{0};
    double m_sectionHeaderHeight{0};
    double m_sectionFooterHeight{0};
    TableViewCellSeparatorStyle m_separatorStyle{TableViewCellSeparatorStyle::SingleLine};
    bool m_allowsSelection{true};
    bool m_needsReload{true};
    std::vector<Section> m_sections;
    ViewSlot m_headerView;
    ViewSlot m_footerView;
    std::map<int, WeakPtr<View>> m_sectionHeaders;
    CellRecycler<TableViewCell> m_cells;
    std::optional<IndexPath> m_selected;
    std::optional<IndexPath> m_highlighted;
};

} // namespace platform
