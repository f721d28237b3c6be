#pragma once

// A small view that shows a list of views one at a time and, with two or more, replaces the one shown
// by the next, in a loop, with a push from the top: each view stays still for the presentation
// duration (4 s unless set), then the change takes the animation duration (1 s unless set). The
// AdChoices attribution badge alternates its icons in one. Every reconfiguration drops the pending
// change and starts a new wait.
//
// Owns its views (the one shown sits, centred and at its own size, inside an inner view that clips
// it). Main thread only; the pending change is withdrawn when the view goes.

#include "platform/runloop/Cancellable.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewSlot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ads {

class DVAPushTransitionView : public platform::View {
public:
    static constexpr double kDefaultPresentationDuration = 4.0;
    static constexpr double kDefaultAnimationDuration = 1.0;
    // The shortest wait between two changes, whatever the durations: with both at 0 the loop would
    // otherwise take the main loop for itself.
    static constexpr double kMinimumStepInterval = 0.1;

    explicit DVAPushTransitionView(const platform::Rect& frame = {});
    ~DVAPushTransitionView() override;

    std::string_view className() const override { return "DVAPushTransitionView"; }

    // Shows the first view at once.
    void setViews(std::vector<std::unique_ptr<platform::View>> views);
    std::size_t viewCount() const { return m_views.size(); }
    platform::View* currentView() const;
    std::size_t currentViewIndex() const { return m_currentViewIndex; }
    // Seconds; values that are not finite and positive count as 0.
    double presentationDuration() const { return m_presentationDuration; }
    void setPresentationDuration(double seconds);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds);
    // Grows at every reconfiguration.
    uint64_t animationGroupIdentifier() const { return m_animationGroupIdentifier; }

private:
    void reconfigure();
    void dispatchAnimation();
    void animate();
    void setCurrentViewIndex(std::size_t index);

    std::vector<std::unique_ptr<platform::ViewSlot>> m_views;
    platform::View* m_clippingView{nullptr};
    std::size_t m_currentViewIndex{0};
    double m_presentationDuration{kDefaultPresentationDuration};
    double m_animationDuration{kDefaultAnimationDuration};
    uint64_t m_animationGroupIdentifier{0};
    platform::Cancellable m_pendingStep;
};

} // namespace ads
