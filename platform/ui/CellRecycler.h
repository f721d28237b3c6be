// Shared by table and collection views: the reuse queues of cells by identifier and the cells on
// screen by index path. A cell the data source asks for is lent out until the list claims it for a
// position; one that is lent and never claimed (a cell taken only to read its fonts) goes back to
// its queue after the call. Cells in queues are owned here, cells on screen by the list view.
// Main thread only.
#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

template<typename Cell> class CellRecycler {
public:
    using Factory = std::function<std::unique_ptr<Cell>()>;

    void registerFactory(const std::string& identifier, Factory factory)
    {
        m_factories[identifier] = std::move(factory);
    }

    // A waiting cell, prepared for reuse, or a new one; null (with a log line) for an identifier
    // nobody registered.
    Cell* dequeue(const std::string& identifier)
    {
        auto& waiting = m_waiting[identifier];
        std::unique_ptr<Cell> cell;
        if (!waiting.empty()) {
            cell = std::move(waiting.back());
            waiting.pop_back();
            cell->prepareForReuse();
        } else {
            auto factory = m_factories.find(identifier);
            if (factory == m_factories.end() || !factory->second) {
                std::fprintf(stderr, "No cell is registered for the reuse identifier \"%s\"\n",
                             identifier.c_str());
                return nullptr;
            }
            cell = factory->second();
            if (!cell)
                return nullptr;
            cell->setReuseIdentifier(identifier);
        }
        Cell* lent = cell.get();
        m_lent.push_back(std::move(cell));
        return lent;
    }

    // Puts the cell the data source answered on screen at the frame in the host.
    void claim(Cell* cell, const IndexPath& indexPath, View& host, const Rect& frame)
    {
        auto lent =
            std::find_if(m_lent.begin(), m_lent.end(), [cell](auto& entry) { return entry.get() == cell; });
        if (lent != m_lent.end()) {
            std::unique_ptr<Cell> owned = std::move(*lent);
            m_lent.erase(lent);
            host.insertSubviewAt(std::move(owned), 0);
        }
        cell->setFrame(frame);
        cell->setHidden(false);
        m_visible[indexPath] = WeakPtr<Cell>(cell);
    }

    void recycleUnclaimed()
    {
        for (auto& cell : m_lent)
            m_waiting[cell->reuseIdentifier()].push_back(std::move(cell));
        m_lent.clear();
    }

    Cell* visibleCell(const IndexPath& indexPath) const
    {
        auto found = m_visible.find(indexPath);
        return found == m_visible.end() ? nullptr : found->second.get();
    }

    std::optional<IndexPath> indexPathForCell(const Cell& cell) const
    {
        for (auto& [indexPath, visible] : m_visible) {
            if (visible.get() == &cell)
                return indexPath;
        }
        return std::nullopt;
    }

    std::vector<IndexPath> visibleIndexPaths() const
    {
        std::vector<IndexPath> paths;
        for (auto& [indexPath, cell] : m_visible) {
            if (cell)
                paths.push_back(indexPath);
        }
        return paths;
    }

    std::vector<Cell*> visibleCells() const
    {
        std::vector<Cell*> cells;
        for (auto& [indexPath, cell] : m_visible) {
            if (cell)
                cells.push_back(cell.get());
        }
        return cells;
    }

    // Takes the cell at the position off screen and back into its queue.
    void recycle(const IndexPath& indexPath)
    {
        auto found = m_visible.find(indexPath);
        if (found == m_visible.end())
            return;
        Cell* cell = found->second.get();
        m_visible.erase(found);
        if (!cell || !cell->superview())
            return;
        std::unique_ptr<View> owned = cell->removeFromSuperview();
        owned.release();
        m_waiting[cell->reuseIdentifier()].push_back(std::unique_ptr<Cell>(cell));
    }

    void recycleAll()
    {
        while (!m_visible.empty())
            recycle(m_visible.begin()->first);
    }

    // Off screen: visible cells whose position is not in the set to keep.
    template<typename Predicate> void recycleIf(Predicate shouldRecycle)
    {
        std::vector<IndexPath> leaving;
        for (auto& [indexPath, cell] : m_visible) {
            if (shouldRecycle(indexPath))
                leaving.push_back(indexPath);
        }
        for (auto& indexPath : leaving)
            recycle(indexPath);
    }

private:
    std::map<std::string, Factory> m_factories;
    std::map<std::string, std::vector<std::unique_ptr<Cell>>> m_waiting;
    std::vector<std::unique_ptr<Cell>> m_lent;
    std::map<IndexPath, WeakPtr<Cell>> m_visible;
};

} // namespace platform
