// A horizontal slider: a track filled up to a round thumb at the value's place between the minimum
// and the maximum. Shows a value; setting it in code sends nothing. Owned like any view; main thread
// only.
#pragma once

#include "platform/ui/Control.h"

namespace platform {

class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);

    std::string_view className() const override { return "Slider"; }

    float value() const { return m_value; }
    // Clamped to [minimumValue, maximumValue].
    void setValue(float);
    float minimumValue() const { return m_minimumValue; }
    float maximumValue() const { return m_maximumValue; }
    // The value is clamped into the new range; a range whose ends cross is refused.
    void setRange(float minimumValue, float maximumValue);

    Size intrinsicContentSize() const override { return {ViewNoIntrinsicMetric, 31}; }
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }

private:
    float m_value{0};
    float m_minimumValue{0};
    float m_maximumValue{1};
};

} // namespace platform
