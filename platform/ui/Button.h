// A tappable control with a title, an image and a background image per control state, laid out
// side by side (image then title) and centred within its content insets. Owned like any view;
// main thread only.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The platform's numbering.
enum class ButtonType {
    Custom = 0,
    System = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
};

class Button : public Control {
public:
    explicit Button(ButtonType = ButtonType::Custom);
    explicit Button(const Rect& frame, ButtonType = ButtonType::Custom);

    std::string_view className() const override { return "Button"; }
    ButtonType buttonType() const { return m_type; }

    // Per state; a state without its own value uses the normal state's.
    void setTitle(std::optional<std::string>, ControlState);
    std::optional<std::string> titleForState(ControlState) const;
    void setTitleColor(std::optional<Color>, ControlState);
    // Custom buttons default to white titles, system ones to the tint colour.
    Color titleColorForState(ControlState) const;
    void setImage(std::shared_ptr<const Image>, ControlState);
    std::shared_ptr<const Image> imageForState(ControlState) const;
    void setBackgroundImage(std::shared_ptr<const Image>, ControlState);
    std::shared_ptr<const Image> backgroundImageForState(ControlState) const;

    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::shared_ptr<const Image> currentImage() const { return imageForState(state()); }

    // The label and image view the button shows its current title and image in.
    Label& titleLabel() { return *m_titleLabel; }
    ImageView& imageView() { return *m_imageView; }

    const EdgeInsets& contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const EdgeInsets&);
    const EdgeInsets& titleEdgeInsets() const { return m_titleEdgeInsets; }
    void setTitleEdgeInsets(const EdgeInsets&);
    const EdgeInsets& imageEdgeInsets() const { return m_imageEdgeInsets; }
    void setImageEdgeInsets(const EdgeInsets&);

    Size intrinsicContentSize() const override;
    Size sizeThatFits(const Size&) const override;
    BaselinePosition firstBaseline() const override;
    BaselinePosition lastBaseline() const override;
    void layoutSubviews() override;
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    template<typename T> using PerState = std::map<ControlState, T>;

    void updateContent();
    Size contentSize() const;

    ButtonType m_type;
    PerState<std::string> m_titles;
    PerState<Color> m_titleColors;
    PerState<std::shared_ptr<const Image>> m_images;
    PerState<std::shared_ptr<const Image>> m_backgroundImages;
    EdgeInsets m_contentEdgeInsets;
    EdgeInsets m_titleEdgeInsets;
    EdgeInsets m_imageEdgeInsets;
    Label* m_titleLabel{nullptr};
    ImageView* m_imageView{nullptr};
};

} // namespace platform
