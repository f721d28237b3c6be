#pragma once

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

#include <functional>

namespace app {

// One chip of the search screen's chosen categories ("CatFilterCell"): the category's name and a cross
// button that runs the block the screen sets. Owned by its collection view; main thread only.
class CatFilterCell : public platform::CollectionViewCell {
public:
    std::string_view className() const override { return "CatFilterCell"; }
    bool setOutlet(std::string_view property, const platform::OutletValue& value) override
    {
        if (property != "catName")
            return false;
        m_catName = value.viewAs<platform::Label>();
        return true;
    }
    bool performAction(std::string_view selector, platform::View*) override
    {
        if (selector != "crossBtnPressed:")
            return false;
        crossBtnPressed();
        return true;
    }

    platform::Label* catName() const { return m_catName.get(); }
    std::function<void()> crossBtn;

    void crossBtnPressed()
    {
        if (crossBtn)
            crossBtn();
    }

private:
    platform::WeakPtr<platform::Label> m_catName;
};

} // namespace app
