// The system volume view: a slider showing the device's output volume (the audio session's), kept up
// to date as the volume changes. Its first direct subview is the slider. Owned like any view; main
// thread only.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform {

class VolumeView : public View {
public:
    explicit VolumeView(const Rect& frame);
    ~VolumeView() override;

    std::string_view className() const override { return "VolumeView"; }

    void layoutSubviews() override;

private:
    void showOutputVolume();

    Slider* m_slider { nullptr };
    std::unique_ptr<ObserverToken> m_volumeObserver;
};

}
