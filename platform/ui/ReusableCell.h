// The common part of table and collection cells: a content view that holds the cell's own
// subviews, the reuse identifier it was registered under, selected and highlighted states, and
// the hooks a storyboard prototype and the reuse queue call. Owned by its list (visible or waiting
// in the reuse queue). Main thread only.
#pragma once

#include "platform/ui/StoryboardConnectable.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

class ReusableCell : public View, public StoryboardConnectable {
public:
    ReusableCell();

    View& contentView() { return *m_contentView; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    void setSelected(bool selected) { setSelected(selected, false); }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated);

    // Called before the list hands the cell out again.
    virtual void prepareForReuse() {}
    // Called once a storyboard prototype copy has its outlets and actions.
    virtual void awakeFromNib() {}

    void layoutSubviews() override;

private:
    View* m_contentView{nullptr};
    std::string m_reuseIdentifier;
    bool m_selected{false};
    bool m_highlighted{false};
};

} // namespace platform
