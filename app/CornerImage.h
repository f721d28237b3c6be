/*
 * Declares an image view whose corners are rounded and clipped. Unlike CornerView, the radius is
 * applied to the layer as soon as it is set.
 */
#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/ImageView.h"

namespace app {

// An image view with clipped rounded corners. Owned like any view; main thread only.
class CornerImage : public platform::ImageView, public platform::KeyValueObservable {
public:
    // Every constructor registers the properties, whichever way the view is made.
    CornerImage() { registerProperties(); }
    explicit CornerImage(const platform::Rect& frame) : ImageView(frame) { registerProperties(); }
    explicit CornerImage(std::shared_ptr<const platform::Image> image) : ImageView(std::move(image))
    {
        registerProperties();
    }
    std::string_view className() const override { return "CornerImage"; }

    double cornerRadius() const { return m_cornerRadius; }
    // Clipping is switched on at every set, so even a radius of 0 leaves the layer masking to
    // bounds.
    void setCornerRadius(double radius)
    {
        m_cornerRadius = radius;
        layer().setCornerRadius(radius);
        layer().setMasksToBounds(true);
    }

private:
    void registerProperties();

    // Starts at 0 and stays at 0 until setCornerRadius is called; the layer is left untouched
    // until then.
    double m_cornerRadius{0};
};

} // namespace app
