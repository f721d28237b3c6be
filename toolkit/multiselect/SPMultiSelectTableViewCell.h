// One row of the multi-select list: a title at the left and, while the row is ticked, the check
// image "SPicon_check.png" at the right. Made and owned by the list's table. Main thread only.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ImageView;
class Label;
} // namespace platform

namespace toolkit {

class SPMultiSelectTableViewCell : public platform::TableViewCell {
public:
    SPMultiSelectTableViewCell();

    std::string_view className() const override { return "SPMultiSelectTableViewCell"; }

    // Each setter applies a changed value to its subview.
    const std::string& title() const { return m_title; }
    void setTitle(const std::string&);
    const std::optional<platform::Color>& titleTextColor() const { return m_titleTextColor; }
    void setTitleTextColor(const std::optional<platform::Color>&);
    const std::optional<platform::Font>& titleFont() const { return m_titleFont; }
    void setTitleFont(const std::optional<platform::Font>&);
    const std::shared_ptr<const platform::Image>& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::shared_ptr<const platform::Image>);
    bool selectedImageHidden() const { return m_selectedImageHidden; }
    void setSelectedImageHidden(bool);

    // Made on first use.
    platform::Label& titleLabel();
    platform::ImageView& selectedImageView();

    void loadSubviews();

private:
    std::string m_title;
    std::optional<platform::Color> m_titleTextColor;
    std::optional<platform::Font> m_titleFont;
    std::shared_ptr<const platform::Image> m_selectedImage;
    bool m_selectedImageHidden{false};
    platform::Label* m_titleLabel{nullptr};
    platform::ImageView* m_selectedImageView{nullptr};
};

} // namespace toolkit
