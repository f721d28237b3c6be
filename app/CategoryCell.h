#pragma once

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

// One category of the home grid: its icon and its name, both from the storyboard prototype
// "CategoryCell". Owned by its collection view; main thread only.
class CategoryCell : public platform::CollectionViewCell {
public:
    std::string_view className() const override { return "CategoryCell"; }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    platform::Label* catName() const { return m_catName.get(); }
    platform::ImageView* catLogo() const { return m_catLogo.get(); }

private:
    platform::WeakPtr<platform::Label> m_catName;
    platform::WeakPtr<platform::ImageView> m_catLogo;
};

} // namespace app
