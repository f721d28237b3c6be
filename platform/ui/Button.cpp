/*
 * Button keeps per-state titles, title colours, images and background images in maps, and each
 * lookup falls back to the Normal entry. Every setter that can change what is shown calls
 * updateContent, which copies the current state's values into the label and image view made in the
 * constructor, fades them while a non-custom button is highlighted, and marks size, layout and
 * display dirty. layoutSubviews then centres the image and title as a pair inside the content
 * insets, and drawRect stretches the background image over the bounds.
 */
#include "platform/ui/Button.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace platform {

namespace {

// Tries the exact state, then Normal, else null; with only a Normal title set, a Highlighted
// lookup returns the Normal title.
template<typename Map> auto lookUp(const Map& map, ControlState state) -> const typename Map::mapped_type*
{
    if (auto found = map.find(state); found != map.end())
        return &found->second;
    if (auto found = map.find(ControlState::Normal); found != map.end())
        return &found->second;
    return nullptr;
}

// An empty value erases the entry so lookups fall back to Normal again; clearing Normal itself
// leaves no fallback at all.
template<typename Map, typename Value> void store(Map& map, ControlState state, Value value)
{
    if (value)
        map[state] = *std::move(value);
    else
        map.erase(state);
}

} // namespace

Button::Button(ButtonType type) : Button(Rect{}, type) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), m_type(type)
{
    // Both subviews must exist before updateContent runs, since it dereferences the two pointers
    // unchecked.
    m_imageView = &addSubview(std::make_unique<ImageView>());
    m_titleLabel = &addSubview(std::make_unique<Label>());
    m_titleLabel->setFont(Font::systemFont(15));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setLineBreakMode(LineBreakMode::ByTruncatingMiddle);
    // With empty maps this leaves the label with empty text and the type's default title colour.
    updateContent();
}

void Button::setTitle(std::optional<std::string> title, ControlState state)
{
    MAIN_THREAD_ONLY();
    store(m_titles, state, std::move(title));
    updateContent();
}

std::optional<std::string> Button::titleForState(ControlState state) const
{
    if (auto* title = lookUp(m_titles, state))
        return *title;
    return std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, ControlState state)
{
    MAIN_THREAD_ONLY();
    store(m_titleColors, state, color);
    updateContent();
}

Color Button::titleColorForState(ControlState state) const
{
    if (auto* color = lookUp(m_titleColors, state))
        return *color;
    // White is used only when neither the state nor Normal has a colour of its own.
    if (m_type == ButtonType::Custom)
        return Color::whiteColor();
    Color tint = tintColor();
    // The Disabled bit is tested as a mask, so any state that includes Disabled gets the faded
    // tint.
    return (uint32_t(state) & uint32_t(ControlState::Disabled)) ? tint.withAlphaComponent(0.35) : tint;
}

void Button::setImage(std::shared_ptr<const Image> image, ControlState state)
{
    MAIN_THREAD_ONLY();
    // A null image becomes an empty optional, so store erases the entry instead of keeping a null.
    store(m_images, state, image ? std::optional(image) : std::nullopt);
    updateContent();
}

std::shared_ptr<const Image> Button::imageForState(ControlState state) const
{
    auto* image = lookUp(m_images, state);
    return image ? *image : nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState state)
{
    MAIN_THREAD_ONLY();
    store(m_backgroundImages, state, image ? std::optional(image) : std::nullopt);
    // Only a redraw is needed: drawRect reads the map directly and the background does not affect
    // size or subview frames.
    setNeedsDisplay();
}

std::shared_ptr<const Image> Button::backgroundImageForState(ControlState state) const
{
    auto* image = lookUp(m_backgroundImages, state);
    return image ? *image : nullptr;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    // Non-finite or unchanged insets are ignored; only content insets change the intrinsic size,
    // while title and image insets just shift frames at layout.
    if (!insets.isFinite() || m_contentEdgeInsets == insets)
        return;
    m_contentEdgeInsets = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    if (!insets.isFinite() || m_titleEdgeInsets == insets)
        return;
    m_titleEdgeInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    if (!insets.isFinite() || m_imageEdgeInsets == insets)
        return;
    m_imageEdgeInsets = insets;
    setNeedsLayout();
}

void Button::stateDidChange()
{
    updateContent();
}

void Button::tintColorDidChange()
{
    updateContent();
}

void Button::updateContent()
{
    ControlState current = state();
    // A missing title shows as empty text, which contentSize and layoutSubviews count as no title.
    m_titleLabel->setText(titleForState(current).value_or(""));
    m_titleLabel->setTextColor(titleColorForState(current));
    m_imageView->setImage(imageForState(current));
    // A system button shows being pressed by fading its content.
    double pressedAlpha = m_type != ButtonType::Custom && isHighlighted() ? 0.2 : 1.0;
    m_titleLabel->setAlpha(pressedAlpha);
    m_imageView->setAlpha(pressedAlpha);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

Size Button::contentSize() const
{
    Size title = m_titleLabel->text().empty() ? Size{} : m_titleLabel->sizeThatFits({0, 0});
    Size image = m_imageView->image() ? m_imageView->image()->size() : Size{};
    // No spacing goes between image and title: a 50×18 title beside a 20×20 image gives 70×20.
    return {title.width + image.width, std::max(title.height, image.height)};
}

Size Button::intrinsicContentSize() const
{
    Size content = contentSize();
    return {content.width + m_contentEdgeInsets.left + m_contentEdgeInsets.right,
            content.height + m_contentEdgeInsets.top + m_contentEdgeInsets.bottom};
}

Size Button::sizeThatFits(const Size&) const
{
    return intrinsicContentSize();
}

BaselinePosition Button::firstBaseline() const
{
    return m_titleLabel->firstBaseline();
}

BaselinePosition Button::lastBaseline() const
{
    return m_titleLabel->lastBaseline();
}

void Button::layoutSubviews()
{
    Control::layoutSubviews();
    // With content 22×22 and a 44×22 image, the scale is min(0.5, 1) = 0.5, giving 22×11; the max
    // with 0 keeps the scale from going negative when insets exceed the bounds.
    Rect content = bounds().inset(m_contentEdgeInsets);
    Size image = m_imageView->image() ? m_imageView->image()->size() : Size{};
    // An image larger than the button shrinks to fit it, keeping its shape, instead of spilling over
    // what stands beside the button.
    if (image.width > content.width() || image.height > content.height()) {
        double scale =
            std::max(0.0, std::min(content.width() / image.width, content.height() / image.height));
        image = {image.width * scale, image.height * scale};
    }
    Size title = m_titleLabel->text().empty() ? Size{} : m_titleLabel->sizeThatFits({0, 0});
    // Image then title, centred as a pair; the title gives way when space runs out.
    title.width = std::max(0.0, std::min(title.width, content.width() - image.width));
    // For a 22-wide button and a 16-wide image with no title, x = 11 − 8 = 3.
    double x = content.midX() - (image.width + title.width) / 2;
    Rect imageFrame(x, content.midY() - image.height / 2, image.width, image.height);
    Rect titleFrame(x + image.width, content.midY() - title.height / 2, title.width, title.height);
    // Image and title insets only move the frames, by left minus right and top minus bottom; a
    // left inset of 4 shifts the frame 4 points right without resizing it.
    m_imageView->setFrame(imageFrame.offsetBy(m_imageEdgeInsets.left - m_imageEdgeInsets.right,
                                              m_imageEdgeInsets.top - m_imageEdgeInsets.bottom));
    m_titleLabel->setFrame(titleFrame.offsetBy(m_titleEdgeInsets.left - m_titleEdgeInsets.right,
                                               m_titleEdgeInsets.top - m_titleEdgeInsets.bottom));
}

void Button::drawRect(const Rect&, GraphicsContext& context)
{
    // Nothing is drawn when neither the state nor Normal has a background image.
    if (auto background = backgroundImageForState(state()))
        context.drawImage(*background, bounds());
}

} // namespace platform
