// A small spinning wheel that says work is under way: twelve spokes, the leading one solid and those
// behind it fading, stepping round about twelve times a second while animating. It turns only while
// it is in a window (a run-loop timer it owns, gone when it stops, leaves the window or dies); out of
// one it keeps its state and turns again on entering one. Hidden while stopped unless told otherwise.
// Owned like any view; main thread only.
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class Timer;

enum class ActivityIndicatorViewStyle {
    // For dark backgrounds.
    White,
    // For light backgrounds.
    Gray,
};

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;

    std::string_view className() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    // True by default: stopping hides the indicator and starting shows it again.
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool);

    Size intrinsicContentSize() const override { return {20, 20}; }
    Size sizeThatFits(const Size&) const override { return intrinsicContentSize(); }
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }
    void didMoveToWindow() override;

private:
    // Runs the step timer exactly while animating in a window.
    void updateTimer();
    void step();

    ActivityIndicatorViewStyle m_style;
    bool m_animating{false};
    bool m_hidesWhenStopped{true};
    // The spoke drawn solid, 0 at twelve o'clock, counting clockwise.
    int m_leadingSpoke{0};
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
