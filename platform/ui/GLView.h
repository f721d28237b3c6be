// Stands in for a GL view: shows in the view tree the pictures that its drawing thread presents (the
// pixels of a GLFramebuffer drawn there), stretched over its bounds, so GL drawing appears in the window
// and in headless snapshots like any view. A desktop has no device to turn, so a drag on the view is
// reported as a movement vector in points, the stand-in for device motion.
//
// Owned like any view. presentPixelBuffer() may be called from any thread; everything else is main
// thread only.
#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace platform {

struct PixelBuffer;

class GLView : public View {
public:
    GLView();
    explicit GLView(const Rect& frame);
    ~GLView() override;

    std::string_view className() const override { return "GLView"; }

    // Pixels of drawing per point; the screen's scale at first.
    double contentScaleFactor() const { return m_contentScaleFactor; }
    void setContentScaleFactor(double);
    // The size in pixels to draw at: the bounds times the content scale, at least 1×1.
    Size drawableSize() const;

    // Shows the picture at the next redraw.
    void presentPixelBuffer(std::shared_ptr<const PixelBuffer>);
    // The same from a drawing thread that may outlive the view: once the view is gone the pictures go
    // nowhere. Any thread.
    std::function<void(std::shared_ptr<const PixelBuffer>)> pictureSink() const;
    bool hasPicture() const;

    // Called with each drag's movement since the last one.
    void setTouchMoveHandler(std::function<void(Point vector)> handler) { m_touchMoved = std::move(handler); }

    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }
    void touchesMoved(const std::vector<Touch*>&) override;

private:
    // Shared with the drawing thread's posts, which reach the view only on the main thread.
    struct Presented {
        Mutex mutex;
        std::shared_ptr<const PixelBuffer> picture GUARDED_BY(mutex);
        bool redrawPosted GUARDED_BY(mutex) = false;
        WeakPtr<GLView> view;

        static void present(const std::shared_ptr<Presented>&, std::shared_ptr<const PixelBuffer>);
    };

    double m_contentScaleFactor;
    std::function<void(Point)> m_touchMoved;
    const std::shared_ptr<Presented> m_presented;
};

} // namespace platform
