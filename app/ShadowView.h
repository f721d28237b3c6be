#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/View.h"

namespace app {

// A view with a fixed soft drop shadow. Its two properties live on its layer. Owned like any view;
// main thread only.
class ShadowView : public platform::View, public platform::KeyValueObservable {
public:
    ShadowView() { registerProperties(); }
    explicit ShadowView(const platform::Rect& frame) : View(frame) { registerProperties(); }
    std::string_view className() const override { return "ShadowView"; }

    bool shadow() const { return layer().shadowOpacity() > 0; }
    // Turning the shadow off leaves one already there.
    void setShadow(bool);
    double cornerRadius() const { return layer().cornerRadius(); }
    // Clips to the rounded bounds only while there is no shadow, which clipping would cut away.
    void setCornerRadius(double);

private:
    void registerProperties();
};

} // namespace app
