// A grid of items in sections, placed by a flow layout: items in lines across the view, wrapping
// to the next line, with the item size, spacing and section insets from the layout or from the
// delegate. Cells come from reuse queues (registered classes or storyboard prototypes); only the
// items in view have cells. The data source and delegate are held weakly. Main thread only.
#pragma once

#include "platform/ui/CellRecycler.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CollectionView;
class CollectionViewFlowLayout;

class CollectionViewDataSource {
public:
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int collectionViewNumberOfItemsInSection(CollectionView&, int section) = 0;
    // A cell dequeued from the collection view.
    virtual CollectionViewCell* collectionViewCellForItemAtIndexPath(CollectionView&, const IndexPath&) = 0;

protected:
    virtual ~CollectionViewDataSource() = default;
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(CollectionView&, CollectionViewCell&,
                                                                 const IndexPath&)
    {
    }
};

// The flow layout's questions; each default answers the layout's own value.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual Size collectionViewLayoutSizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout&,
                                                            const IndexPath&);
    virtual EdgeInsets collectionViewLayoutInsetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout&,
                                                                  int section);
    virtual double collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView&,
                                                                           CollectionViewFlowLayout&,
                                                                           int section);
    virtual double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView&,
                                                                                CollectionViewFlowLayout&,
                                                                                int section);
};

enum class CollectionViewScrollDirection {
    Vertical,
    Horizontal,
};

// Places items line by line: a line takes items while they fit between the section's insets with
// at least the interitem spacing; full lines spread their items to both edges, the section's last
// line keeps the minimum spacing from the left. Owned by its collection view.
class CollectionViewFlowLayout {
public:
    Size itemSize() const { return m_itemSize; }
    void setItemSize(Size);
    double minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(double);
    double minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double);
    EdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(EdgeInsets);
    CollectionViewScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(CollectionViewScrollDirection direction) { m_scrollDirection = direction; }

    struct Result {
        std::vector<std::vector<Rect>> frames; // by section, then item
        Size contentSize;
    };
    // Asks the collection view's data source and flow delegate. Horizontal scrolling lays the same
    // lines out as columns.
    Result layout(CollectionView&);

    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed();

    Size m_itemSize{50, 50};
    double m_minimumLineSpacing{10};
    double m_minimumInteritemSpacing{10};
    EdgeInsets m_sectionInset;
    CollectionViewScrollDirection m_scrollDirection{CollectionViewScrollDirection::Vertical};
    std::function<void()> m_changed;
};

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::unique_ptr<CollectionViewCell>()>;

    CollectionView();
    explicit CollectionView(const Rect& frame);
    ~CollectionView() override;

    std::string_view className() const override { return "CollectionView"; }

    CollectionViewFlowLayout& collectionViewLayout() { return m_layout; }

    CollectionViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDataSource(WeakPtr<CollectionViewDataSource>);
    CollectionViewDelegate* collectionDelegate() const { return m_collectionDelegate.get(); }
    // Also the scroll view delegate; a flow-layout delegate sizes the items.
    void setDelegate(WeakPtr<CollectionViewDelegate>);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    void registerCellFactory(const std::string& reuseIdentifier, CellFactory);
    template<typename Cell> void registerClass(const std::string& reuseIdentifier)
    {
        registerCellFactory(reuseIdentifier, [] { return std::make_unique<Cell>(); });
    }
    // A cell for the identifier, or null when none is registered.
    CollectionViewCell* dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                               const IndexPath&);

    void reloadData();
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>&);

    int numberOfSections() const { return static_cast<int>(m_frames.size()); }
    int numberOfItemsInSection(int section) const;
    Rect frameForItemAtIndexPath(const IndexPath&) const;
    std::optional<IndexPath> indexPathForItemAtPoint(const Point&) const;
    CollectionViewCell* cellForItemAtIndexPath(const IndexPath& indexPath) const
    {
        return m_cells.visibleCell(indexPath);
    }
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const
    {
        return m_cells.indexPathForCell(cell);
    }
    std::vector<CollectionViewCell*> visibleCells() const { return m_cells.visibleCells(); }
    std::vector<IndexPath> indexPathsForVisibleItems() const { return m_cells.visibleIndexPaths(); }

    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void selectItemAtIndexPath(const IndexPath&, bool animated);
    void deselectItemAtIndexPath(const IndexPath&, bool animated);

    void layoutSubviews() override;

protected:
    void didTapContent(const Point&) override;
    void contentOffsetDidChange() override;

private:
    void computeLayout();
    void updateVisibleContent();
    bool isValid(const IndexPath&) const;

    CollectionViewFlowLayout m_layout;
    WeakPtr<CollectionViewDataSource> m_dataSource;
    WeakPtr<CollectionViewDelegate> m_collectionDelegate;
    bool m_allowsSelection{true};
    bool m_needsReload{true};
    double m_laidOutWidth{-1};
    std::vector<std::vector<Rect>> m_frames;
    CellRecycler<CollectionViewCell> m_cells;
    std::optional<IndexPath> m_selected;
};

} // namespace platform
