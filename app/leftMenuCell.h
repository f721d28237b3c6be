#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace app {

// One row of the side menu (prototype "cell"): an icon and a title. Owned by its table; main thread.
class leftMenuCell : public platform::TableViewCell {
public:
    std::string_view className() const override { return "leftMenuCell"; }
    bool setOutlet(std::string_view property, const platform::OutletValue& value) override
    {
        if (property == "cellImageView")
            m_cellImageView = value.viewAs<platform::ImageView>();
        else if (property == "cellLable")
            m_cellLable = value.viewAs<platform::Label>();
        else
            return false;
        return true;
    }

    platform::ImageView* cellImageView() const { return m_cellImageView.get(); }
    platform::Label* cellLable() const { return m_cellLable.get(); }

private:
    platform::WeakPtr<platform::ImageView> m_cellImageView;
    platform::WeakPtr<platform::Label> m_cellLable;
};

} // namespace app
