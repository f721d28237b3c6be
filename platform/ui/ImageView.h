// A view that shows one image, placed by the view's content mode. Its intrinsic size is the image's.
// Owned like any view; main thread only.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<const Image>);

    std::string_view className() const override { return "ImageView"; }

    const std::shared_ptr<const Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<const Image>);
    const std::shared_ptr<const Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<const Image>);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool);

    Size intrinsicContentSize() const override;
    Size sizeThatFits(const Size&) const override;
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }

    // Where an image of the given size lands in the bounds for a content mode.
    static Rect imageRect(const Size& imageSize, const Rect& bounds, ContentMode);

private:
    std::shared_ptr<const Image> m_image;
    std::shared_ptr<const Image> m_highlightedImage;
    bool m_highlighted{false};
};

} // namespace platform
