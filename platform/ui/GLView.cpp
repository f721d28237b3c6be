/*
 * Holds the latest pixel buffer handed to the view in a shared Presented record and draws it
 * stretched over the bounds. A presentation from any thread swaps the picture in under the
 * record's mutex and posts a redraw to the main queue only if none is pending, and that post
 * reaches the view through a weak pointer. A drag becomes a movement vector for the touch handler,
 * and the content scale sets the pixel size to draw at.
 */
#include "platform/ui/GLView.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/VideoOutput.h"
#include "platform/ui/PixelBufferDrawing.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace platform {

GLView::GLView() : GLView(Rect{}) {}

GLView::GLView(const Rect& frame)
    : View(frame), m_contentScaleFactor(Screen::main().scale()), m_presented(std::make_shared<Presented>())
{
    // The weak pointer lets a redraw posted after the view is destroyed find nothing, while copies
    // of m_presented held by picture sinks keep only the record alive.
    m_presented->view = WeakPtr<GLView>(this);
}

GLView::~GLView() = default;

void GLView::setContentScaleFactor(double scale)
{
    // Non-finite, zero and negative scales are ignored and the previous factor stays, so
    // drawableSize never multiplies by them.
    if (!std::isfinite(scale) || scale <= 0)
        return;
    m_contentScaleFactor = scale;
}

Size GLView::drawableSize() const
{
    // Example: a width of 100.4 points at scale 2 gives round(200.8) = 201 pixels, and a
    // zero-width view still gives 1.
    return {std::max(1.0, std::round(bounds().width() * m_contentScaleFactor)),
            std::max(1.0, std::round(bounds().height() * m_contentScaleFactor))};
}

void GLView::presentPixelBuffer(std::shared_ptr<const PixelBuffer> picture)
{
    Presented::present(m_presented, std::move(picture));
}

std::function<void(std::shared_ptr<const PixelBuffer>)> GLView::pictureSink() const
{
    return [presented = m_presented](std::shared_ptr<const PixelBuffer> picture) {
        Presented::present(presented, std::move(picture));
    };
}

void GLView::Presented::present(const std::shared_ptr<Presented>& presented,
                                std::shared_ptr<const PixelBuffer> picture)
{
    {
        MutexLocker locker(presented->mutex);
        presented->picture = std::move(picture);
        // Only the first picture since the last redraw posts. Later ones just replace the picture
        // under the lock and are shown by the pending post, so a fast drawer queues one redraw,
        // not one per picture.
        if (std::exchange(presented->redrawPosted, true))
            return;
    }
    DispatchQueue::main().async([presented] {
        {
            MutexLocker locker(presented->mutex);
            // Cleared before setNeedsDisplay, so a picture arriving from here on posts a fresh
            // redraw.
            presented->redrawPosted = false;
        }
        if (auto* view = presented->view.get())
            view->setNeedsDisplay();
    });
}

bool GLView::hasPicture() const
{
    MutexLocker locker(m_presented->mutex);
    return m_presented->picture != nullptr;
}

void GLView::drawRect(const Rect&, GraphicsContext& context)
{
    std::shared_ptr<const PixelBuffer> picture;
    {
        MutexLocker locker(m_presented->mutex);
        // The shared pointer is copied under the lock and drawn outside it, so a presenting thread
        // is not held up by the draw and the buffer lives until drawing ends.
        picture = m_presented->picture;
    }
    if (picture)
        drawPixelBuffer(context, *picture, bounds(), bounds());
}

void GLView::touchesMoved(const std::vector<Touch*>& touches)
{
    if (!m_touchMoved || touches.empty())
        return;
    Point now = touches.front()->locationInView(this);
    Point before = touches.front()->previousLocationInView(this);
    // Only the first touch counts. A move from (10, 20) to (13, 18) reports (3, -2).
    m_touchMoved({now.x - before.x, now.y - before.y});
}

} // namespace platform
