// A row of a table: a reusable cell with a selection style (none shows no highlight). Main thread
// only; owned by its table.
#pragma once

#include "platform/ui/ReusableCell.h"

namespace platform {

enum class TableViewCellSelectionStyle {
    None = 0,
    Blue = 1,
    Gray = 2,
    Default = 3,
};

class TableViewCell : public ReusableCell {
public:
    std::string_view className() const override { return "TableViewCell"; }

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }

    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }

private:
    TableViewCellSelectionStyle m_selectionStyle{TableViewCellSelectionStyle::Default};
};

} // namespace platform
