/*
 * Builds a table cell with a title label and a check image, each created on first access as a
 * subview of the cell. The constructor pins both with layout constraints. The setters cache the
 * last value and skip unchanged ones, except the hidden flag, which is always forwarded. An empty
 * colour or font falls back to black or the system font at the system size.
 */
#include "toolkit/multiselect/SPMultiSelectTableViewCell.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "toolkit/layout/LYTAdditions.h"

namespace toolkit {

SPMultiSelectTableViewCell::SPMultiSelectTableViewCell()
{
    MAIN_THREAD_ONLY();
    loadSubviews();
}

void SPMultiSelectTableViewCell::loadSubviews()
{
    MAIN_THREAD_ONLY();
    // Both sit on the cell itself; a long title runs under the check image.
    platform::Label& label = titleLabel();
    lyt_makeConstraints(label, [this](LYTConstraintMaker& make) {
        make.centerY().equalTo(*this);
        // The label is centred vertically and placed 15 in from the cell's left edge.
        make.left().equalTo(*this).offset(15);
    });
    platform::ImageView& check = selectedImageView();
    lyt_makeConstraints(check, [this](LYTConstraintMaker& make) {
        make.centerY().equalTo(*this);
        // A -15 offset on the right edge places the image 15 in from the cell's right side, at a
        // fixed 20 by 20 size.
        make.right().equalTo(*this).offset(-15);
        make.width().equalTo(20);
        make.height().equalTo(20);
    });
}

platform::Label& SPMultiSelectTableViewCell::titleLabel()
{
    MAIN_THREAD_ONLY();
    // The label is created once. The cell owns it as a subview, and this pointer does not own it.
    if (!m_titleLabel)
        m_titleLabel = &addSubview(std::make_unique<platform::Label>());
    return *m_titleLabel;
}

platform::ImageView& SPMultiSelectTableViewCell::selectedImageView()
{
    MAIN_THREAD_ONLY();
    // The image view is made once, with the named check image.
    if (!m_selectedImageView)
        m_selectedImageView =
            &addSubview(std::make_unique<platform::ImageView>(platform::Image::named("SPicon_check.png")));
    return *m_selectedImageView;
}

void SPMultiSelectTableViewCell::setTitle(const std::string& title)
{
    MAIN_THREAD_ONLY();
    // Comparing with the cached title avoids redundant label updates.
    if (title == m_title)
        return;
    m_title = title;
    titleLabel().setText(title);
}

void SPMultiSelectTableViewCell::setTitleTextColor(const std::optional<platform::Color>& color)
{
    MAIN_THREAD_ONLY();
    if (color == m_titleTextColor)
        return;
    m_titleTextColor = color;
    // No colour means black.
    titleLabel().setTextColor(color.value_or(platform::Color::blackColor()));
}

void SPMultiSelectTableViewCell::setTitleFont(const std::optional<platform::Font>& font)
{
    MAIN_THREAD_ONLY();
    if (font == m_titleFont)
        return;
    m_titleFont = font;
    titleLabel().setFont(font.value_or(platform::Font::systemFont(platform::Font::systemFontSize())));
}

void SPMultiSelectTableViewCell::setSelectedImage(std::shared_ptr<const platform::Image> image)
{
    MAIN_THREAD_ONLY();
    // The comparison is by pointer, so a different image object with the same content is still
    // applied.
    if (image == m_selectedImage)
        return;
    m_selectedImage = image;
    selectedImageView().setImage(std::move(image));
}

void SPMultiSelectTableViewCell::setSelectedImageHidden(bool hidden)
{
    MAIN_THREAD_ONLY();
    // There is no equality check here; the flag is always stored and forwarded to the image view.
    m_selectedImageHidden = hidden;
    selectedImageView().setHidden(hidden);
}

} // namespace toolkit
