#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/View.h"

namespace app {

// A view with clipped rounded corners; the radius takes effect from its next drawing on. Owned like any
// view; main thread only.
class CornerView : public platform::View, public platform::KeyValueObservable {
public:
    CornerView() { registerProperties(); }
    explicit CornerView(const platform::Rect& frame) : View(frame) { registerProperties(); }
    std::string_view className() const override { return "CornerView"; }

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }

    void drawRect(const platform::Rect&, platform::GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }

private:
    void registerProperties();

    double m_cornerRadius{0};
};

} // namespace app
