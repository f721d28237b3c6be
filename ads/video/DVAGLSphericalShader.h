#pragma once

// Draws a frame of 360-degree video, an equirectangular panorama, as seen from its centre: for every
// pixel of the viewport, the point of the panorama that the viewing direction meets. The direction
// follows the device's turning where the device reports its motion, and the user's drags (a drag
// across turns the view about the vertical, a drag up or down tilts it). Frames are NV12, turned to
// colour with their own matrix.
//
// Owned by the 360-degree view's render thread: made, used and destroyed there with its GL context
// current. The application orientation is the exception: written on the main thread, read on the
// render thread, behind its own lock.

#include "ads/video/DVAGLMatrix4.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace platform {
class MotionManager;
struct PixelBuffer;
} // namespace platform

namespace ads {

class DVAGLSphericalShader {
public:
    // Null unless its program compiles and links in the current context. The multipliers are the
    // degrees the view turns for each point a drag moves.
    static std::unique_ptr<DVAGLSphericalShader> create(double touchPitchMultiplier,
                                                        double touchRollMultiplier);
    ~DVAGLSphericalShader();
    DVAGLSphericalShader(const DVAGLSphericalShader&) = delete;
    DVAGLSphericalShader& operator=(const DVAGLSphericalShader&) = delete;

    void startMotionTracking();
    void stopMotionTracking();
    // A drag's movement in points.
    void handleUserTouchMovedByVector(platform::Point vector);
    // Draws the view of the frame into `viewport` of the bound framebuffer; without a frame, of the
    // last one (nothing before the first).
    void displayPixelBufferInViewPortRect(const platform::PixelBuffer*, const platform::Rect& viewport);
    // Where the view looks: the device's attitude (upright without motion), then the drags.
    DVAGLMatrix4 deviceRotationMatrix();

    // Fetches the top view controller's interface orientation on the main thread.
    void updateApplicationOrientation();
    std::int64_t lastApplicationOrientation() const;
    void setLastApplicationOrientation(std::int64_t);

    const DVAGLMatrix4& externalPitchRotation() const { return m_externalPitchRotation; }
    const DVAGLMatrix4& externalRollRotation() const { return m_externalRollRotation; }
    // The fields of view of a viewport, horizontal then vertical, in radians: 50 degrees for the
    // longer side, the same aspect for the shorter.
    static std::pair<float, float> fieldsOfViewForViewport(const platform::Rect&);

private:
    // Shared with the main thread's answers, which may come after the shader is gone.
    struct ApplicationOrientation {
        platform::Mutex lock;
        std::int64_t value GUARDED_BY(lock){0};
    };

    DVAGLSphericalShader(double touchPitchMultiplier, double touchRollMultiplier);
    bool setUpOpenGL();
    void uploadTextures(const platform::PixelBuffer&);

    unsigned m_glProgram{0};
    int m_positionAttribute{-1};
    int m_uniformColorConversionMatrix{-1};
    int m_uniformFOVx{-1};
    int m_uniformFOVy{-1};
    int m_uniformVMat{-1};
    // The frame's planes; their sizes tell whether the next frame reuses their storage.
    unsigned m_lumaTexture{0};
    unsigned m_chromaTexture{0};
    platform::Size m_lumaSize;
    platform::Size m_chromaSize;
    const float* m_colorConversionMatrix{nullptr};
    std::unique_ptr<platform::MotionManager> m_motionManager;
    DVAGLMatrix4 m_externalPitchRotation;
    DVAGLMatrix4 m_externalRollRotation;
    const double m_externalRollMultiplier;
    const double m_externalPitchMultiplier;
    const std::shared_ptr<ApplicationOrientation> m_lastApplicationOrientation;
    DVAGLMatrix4 m_orientationOffsetRotationY;
    bool m_firstRenderingOrientationHandled{false};
};

} // namespace ads
