/*
 * Renders equirectangular NV12 frames through a quad that fills the viewport. create compiles the
 * program and finds its uniforms. displayPixelBufferInViewPortRect uploads a fitting frame's two
 * planes into textures on units 0 and 1, then sets the colour matrix, the fields of view and the
 * view matrix, and draws. The view matrix comes from deviceRotationMatrix, which combines the
 * motion manager's attitude, the interface orientation and the accumulated drag rotations. The
 * orientation is the only state shared across threads: updateApplicationOrientation posts a
 * main-thread task that writes it under its lock, and the render thread reads the latest value.
 */
#include "ads/video/DVAGLSphericalShader.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/video/DVAGLProgram.h"
#include "platform/media/VideoOutput.h"
#include "platform/services/MotionManager.h"
#include "platform/ui/OpenGLES.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace ads {

namespace {

// The vertex stage passes each corner's x and y, from −1 to 1, on as pos. The fragment stage turns
// pos into a ray at depth −1, scaled by tan(uFOVx) and tan(uFOVy), so each uniform is the angle
// from the centre to that edge of the viewport. It then rotates the ray by uVMat and maps it onto
// the panorama. A ray straight down −z gives atan(0, 1) = 0 and u = 0.5, the middle column; a ray
// straight up gives acos(1) = 0 and v = 0, the top row.
constexpr const char* vertexShaderSource = R"(
attribute vec3 position;
varying highp vec2 pos;
void main()
{
    pos = position.xy;
    gl_Position = vec4(position, 1.0);
}
)";

// Video-range luma starts at 16: the matrices' 1.164 scales what lies above it.
constexpr const char* fragmentShaderSource = R"(
precision highp float;
#define INV_PI 0.31830988618379
varying highp vec2 pos;
uniform sampler2D SamplerY;
uniform sampler2D SamplerUV;
uniform mat3 colorConversionMatrix;
uniform float uFOVx;
uniform float uFOVy;
uniform mat4 uVMat;
void main()
{
    vec3 ray = vec3(pos.x * tan(uFOVx), pos.y * tan(uFOVy), -1.0);
    ray = normalize((uVMat * vec4(ray, 1.0)).xyz);
    vec2 textureCoordinate = vec2(0.5 + atan(ray.x, -ray.z) * INV_PI * 0.5, acos(ray.y) * INV_PI);
    vec3 yuv;
    yuv.x = texture2D(SamplerY, textureCoordinate).r - 16.0 / 255.0;
    yuv.yz = texture2D(SamplerUV, textureCoordinate).rg - vec2(0.5, 0.5);
    gl_FragColor = vec4(colorConversionMatrix * yuv, 1.0);
}
)";

// Column by column.
constexpr float colorConversion601[9] = {1.164f, 1.164f, 1.164f, 0, -0.392f, 2.017f, 1.596f, -0.813f, 0};
// Each array is a column-major mat3: the first column multiplies luma, the second Cb and the third
// Cr. Here that makes red 1.164·Y + 1.793·Cr and blue 1.164·Y + 2.112·Cb.
constexpr float colorConversion709[9] = {1.164f, 1.164f, 1.164f, 0, -0.213f, 2.112f, 1.793f, -0.533f, 0};

constexpr float longerSideFieldOfView = 0.87266463f; // 50 degrees

float radiansFromDegrees(double degrees)
{
    // Converts to float before multiplying, because the result feeds float matrices; 20 degrees
    // comes out as about 0.3491.
    return static_cast<float>(degrees) * std::numbers::pi_v<float> / 180;
}

// Uploads a plane of `channels` bytes a pixel into `texture`, reusing its storage when the size is the
// same as before.
void uploadPlane(unsigned texture, const platform::PixelBuffer::Plane& plane, int channels, GLenum format,
                 platform::Size& uploadedSize)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows of a repacked plane are width × channels bytes, which need not be a multiple of the
    // default alignment of 4; a 3-pixel-wide luma row, for instance, is 3 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL ES 2 reads rows without padding.
    const std::uint8_t* pixels = plane.bytes.data();
    std::vector<std::uint8_t> tight;
    int rowBytes = plane.width * channels;
    // Padded rows are copied into a tight buffer. A chroma plane 100 texels wide has 200-byte
    // rows, so with a stride of 256 the last 56 bytes of each row are left out.
    if (plane.stride != rowBytes) {
        tight.resize(static_cast<std::size_t>(rowBytes) * plane.height);
        for (int row = 0; row < plane.height; ++row)
            std::copy_n(plane.bytes.data() + static_cast<std::size_t>(row) * plane.stride, rowBytes,
                        tight.data() + static_cast<std::size_t>(row) * rowBytes);
        pixels = tight.data();
    }
    platform::Size size{static_cast<double>(plane.width), static_cast<double>(plane.height)};
    // The texture already holds this size, so its storage is overwritten, and the filtering and
    // wrap settings made at allocation still apply.
    if (size == uploadedSize) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plane.width, plane.height, format, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    // GL ES 2 requires the internal format to equal the format, hence the same enum for both.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), plane.width, plane.height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    // GL ES 2 samples a texture whose sides are not powers of two only with a non-mipmap filter
    // and edge clamping, and video frames such as 1920 × 960 are of that kind.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Recorded only after a full allocation, so the next frame of this size takes the
    // glTexSubImage2D path.
    uploadedSize = size;
}

bool planesFit(const platform::PixelBuffer& buffer)
{
    // Only two-plane NV12 of at least one pixel is drawn; anything else leaves the previous
    // frame's textures in place.
    if (buffer.format != platform::PixelFormat::NV12 || buffer.planes.size() != 2 || buffer.width < 1 ||
        buffer.height < 1)
        return false;
    // A plane fits when its size matches, its stride holds a row of width × channels bytes, and
    // its bytes cover stride × height, the range uploadPlane reads.
    auto fits = [](const platform::PixelBuffer::Plane& plane, int width, int height, int channels) {
        return plane.width == width && plane.height == height && plane.stride >= width * channels &&
               plane.bytes.size() >= static_cast<std::size_t>(plane.stride) * height;
    };
    // Chroma is half the luma's size, rounded up, at two bytes a texel: a 5 × 3 frame needs a 3 ×
    // 2 chroma plane with rows of at least 6 bytes.
    return fits(buffer.planes[0], buffer.width, buffer.height, 1) &&
           fits(buffer.planes[1], (buffer.width + 1) / 2, (buffer.height + 1) / 2, 2);
}

} // namespace

// The constructor is private, so every shader comes through here; one whose program, uniforms or
// attribute failed to set up is destroyed and never returned.
std::unique_ptr<DVAGLSphericalShader> DVAGLSphericalShader::create(double touchPitchMultiplier,
                                                                   double touchRollMultiplier)
{
    std::unique_ptr<DVAGLSphericalShader> shader(
        new DVAGLSphericalShader(touchPitchMultiplier, touchRollMultiplier));
    if (!shader->setUpOpenGL())
        return nullptr;
    return shader;
}

// The orientation cell is allocated here, before any main-thread task can take a weak reference to
// it.
DVAGLSphericalShader::DVAGLSphericalShader(double touchPitchMultiplier, double touchRollMultiplier)
    : m_externalRollMultiplier(touchRollMultiplier), m_externalPitchMultiplier(touchPitchMultiplier),
      m_lastApplicationOrientation(std::make_shared<ApplicationOrientation>())
{
}

// Needs the creation context current. Texture names still at 0 were never generated and are
// skipped.
DVAGLSphericalShader::~DVAGLSphericalShader()
{
    stopMotionTracking();
    for (unsigned texture : {m_lumaTexture, m_chromaTexture}) {
        if (texture)
            glDeleteTextures(1, &texture);
    }
    if (m_glProgram)
        glDeleteProgram(m_glProgram);
}

bool DVAGLSphericalShader::setUpOpenGL()
{
    // A program from an earlier call is deleted so that a second setup does not leave it behind.
    if (m_glProgram) {
        glDeleteProgram(m_glProgram);
        m_glProgram = 0;
    }
    // One- and two-channel textures: core in GL ES 3, an extension in 2.
    if (epoxy_gl_version() < 30 && !epoxy_has_gl_extension("GL_EXT_texture_rg"))
        return false;
    auto program = DVAGLCreateProgram(vertexShaderSource, fragmentShaderSource);
    if (program.isError())
        return false;
    m_glProgram = program.value();
    // The program must be in use for the glUniform1i calls below, which apply to the current
    // program.
    glUseProgram(m_glProgram);
    m_uniformColorConversionMatrix = glGetUniformLocation(m_glProgram, "colorConversionMatrix");
    m_uniformFOVx = glGetUniformLocation(m_glProgram, "uFOVx");
    m_uniformFOVy = glGetUniformLocation(m_glProgram, "uFOVy");
    m_uniformVMat = glGetUniformLocation(m_glProgram, "uVMat");
    GLint samplerY = glGetUniformLocation(m_glProgram, "SamplerY");
    GLint samplerUV = glGetUniformLocation(m_glProgram, "SamplerUV");
    // A location of −1 means the linked program has no active uniform of that name; draws would
    // then set nothing, so setup fails instead.
    if (m_uniformColorConversionMatrix < 0 || m_uniformFOVx < 0 || m_uniformFOVy < 0 || m_uniformVMat < 0 ||
        samplerY < 0 || samplerUV < 0)
        return false;
    glDisable(GL_DEPTH_TEST);
    // Sampler units 0 and 1 match the texture units that luma and chroma are bound to for upload
    // and drawing.
    glUniform1i(samplerY, 0);
    glUniform1i(samplerUV, 1);
    // The program is linked already: its attribute is where the linker put it.
    m_positionAttribute = glGetAttribLocation(m_glProgram, "position");
    return m_positionAttribute >= 0;
}

void DVAGLSphericalShader::startMotionTracking()
{
    // A second start does nothing while a manager runs.
    if (m_motionManager)
        return;
    auto manager = std::make_unique<platform::MotionManager>();
    // Without device motion no manager is kept, and deviceRotationMatrix uses the drags alone.
    if (!manager->isDeviceMotionAvailable())
        return;
    manager->startDeviceMotionUpdates();
    m_motionManager = std::move(manager);
    // Asks for the orientation now, so the main thread's answer can come in before frames begin
    // using the attitude.
    updateApplicationOrientation();
}

void DVAGLSphericalShader::stopMotionTracking()
{
    if (!m_motionManager)
        return;
    m_motionManager->stopDeviceMotionUpdates();
    // Clearing the pointer lets a later start make a new manager.
    m_motionManager = nullptr;
}

void DVAGLSphericalShader::handleUserTouchMovedByVector(platform::Point vector)
{
    updateApplicationOrientation();
    // With a multiplier of 0.2, a 100-point drag across turns the view 20 degrees about the
    // vertical (y) axis; a drag up or down turns it about x.
    float pitch = radiansFromDegrees(static_cast<float>(vector.y * m_externalPitchMultiplier));
    float roll = radiansFromDegrees(static_cast<float>(vector.x * m_externalRollMultiplier));
    // Each drag is appended to its axis's running rotation. Turns about one axis commute, so only
    // their total counts.
    m_externalPitchRotation = m_externalPitchRotation * DVAGLMatrix4::rotationX(pitch);
    m_externalRollRotation = m_externalRollRotation * DVAGLMatrix4::rotationY(roll);
}

std::pair<float, float> DVAGLSphericalShader::fieldsOfViewForViewport(const platform::Rect& viewport)
{
    // Absolute sizes keep the fields positive for a rect with a negative width or height.
    double width = std::abs(viewport.width());
    double height = std::abs(viewport.height());
    double longer = std::max(width, height);
    // The shorter side keeps the aspect in tangents: for 1600 × 900, atan(0.5625 × tan 50°) ≈
    // 33.8°. An empty viewport gets 50° on both sides rather than a division by zero.
    float shorter = longer > 0 ? static_cast<float>(std::atan(std::min(width, height) / longer *
                                                              std::tan(double(longerSideFieldOfView))))
                               : longerSideFieldOfView;
    // A square takes the first branch and gets 50° both ways.
    return width >= height ? std::pair{longerSideFieldOfView, shorter}
                           : std::pair{shorter, longerSideFieldOfView};
}

void DVAGLSphericalShader::uploadTextures(const platform::PixelBuffer& buffer)
{
    // Texture names are generated on first use and kept for every later frame.
    if (!m_lumaTexture)
        glGenTextures(1, &m_lumaTexture);
    if (!m_chromaTexture)
        glGenTextures(1, &m_chromaTexture);
    // Any matrix other than 601 is drawn with the 709 coefficients. Once set, this pointer also
    // marks that a frame has been uploaded.
    m_colorConversionMatrix =
        buffer.matrix == platform::YCbCrMatrix::ITU_R_601 ? colorConversion601 : colorConversion709;
    // Luma goes to unit 0 and chroma to unit 1, the units the samplers were set to. GL_RED_EXT and
    // GL_RG_EXT rely on the texture_rg support checked in setup.
    glActiveTexture(GL_TEXTURE0);
    uploadPlane(m_lumaTexture, buffer.planes[0], 1, GL_RED_EXT, m_lumaSize);
    glActiveTexture(GL_TEXTURE1);
    uploadPlane(m_chromaTexture, buffer.planes[1], 2, GL_RG_EXT, m_chromaSize);
}

void DVAGLSphericalShader::displayPixelBufferInViewPortRect(const platform::PixelBuffer* buffer,
                                                            const platform::Rect& viewport)
{
    // A missing or ill-fitting frame leaves the textures holding the last good one.
    if (buffer && planesFit(*buffer))
        uploadTextures(*buffer);
    // Before the first frame there is nothing to show but the clear colour.
    if (!m_colorConversionMatrix)
        return;
    // Program and textures are bound anew for each draw instead of relying on the bindings left by
    // setup or upload.
    glUseProgram(m_glProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_lumaTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_chromaTexture);
    glUniformMatrix3fv(m_uniformColorConversionMatrix, 1, GL_FALSE, m_colorConversionMatrix);
    auto [fieldOfViewX, fieldOfViewY] = fieldsOfViewForViewport(viewport);
    glUniform1f(m_uniformFOVx, fieldOfViewX);
    glUniform1f(m_uniformFOVy, fieldOfViewY);
    DVAGLMatrix4 view = deviceRotationMatrix();
    // Passed untransposed, since DVAGLMatrix4 already stores columns the way GL expects.
    glUniformMatrix4fv(m_uniformVMat, 1, GL_FALSE, view.elements.data());
    // Four clip-space corners drawn as a triangle strip cover the viewport with two triangles; the
    // fragment stage does all the projection.
    static const GLfloat quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    glVertexAttribPointer(static_cast<GLuint>(m_positionAttribute), 3, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(static_cast<GLuint>(m_positionAttribute));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

DVAGLMatrix4 DVAGLSphericalShader::deviceRotationMatrix()
{
    constexpr float pi = std::numbers::pi_v<float>;
    std::optional<std::array<double, 9>> attitude;
    // The attitude is used only while updates are active; otherwise the drag-only return below is
    // taken.
    if (m_motionManager && m_motionManager->isDeviceMotionActive())
        attitude = m_motionManager->attitudeRotationMatrix();
    // A desktop's screen stands upright and never turns: the view starts level, at the panorama's
    // middle, and only drags move it. The quarter turn about x below turns a phone's attitude, measured
    // from the phone lying flat, into an upright view; alone, it would aim the view straight up.
    if (!attitude)
        return m_externalRollRotation * m_externalPitchRotation;

    DVAGLMatrix4 matrix;
    // The attitude arrives row by row. It fills the upper-left 3 × 3 of a column-major matrix
    // whose fourth row and column stay identity.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            matrix.elements[column * 4 + row] = static_cast<float>((*attitude)[row * 3 + column]);
    }
    // Posts a fresh request. The value read below is whatever the main thread last wrote, which
    // may date from an earlier frame.
    updateApplicationOrientation();
    matrix = matrix * DVAGLMatrix4::rotationX(pi / 2);
    // From the frame after the one that handled an orientation onward, the offset recorded then is
    // applied ahead of the orientation's own turn.
    if (m_firstRenderingOrientationHandled)
        matrix = matrix * m_orientationOffsetRotationY;
    DVAGLMatrix4 offset;
    // Orientation 0, the value before the main thread first answers, and any other unlisted value
    // take the default branch, which records no offset.
    switch (lastApplicationOrientation()) {
    case 1: // portrait
        break;
    case 2: // portrait upside down
        matrix = matrix * DVAGLMatrix4::rotationZ(pi);
        break;
    case 3: // landscape right
        matrix = matrix * DVAGLMatrix4::rotationZ(3 * pi / 2);
        offset = DVAGLMatrix4::rotationY(3 * pi / 2);
        break;
    case 4: // landscape left
        matrix = matrix * DVAGLMatrix4::rotationZ(pi / 2);
        offset = DVAGLMatrix4::rotationY(pi / 2);
        break;
    default:
        return m_externalRollRotation * matrix * m_externalPitchRotation;
    }
    // Latched once: only the first handled orientation sets the offset (identity for either
    // portrait), and later orientation changes do not replace it.
    if (!m_firstRenderingOrientationHandled) {
        m_firstRenderingOrientationHandled = true;
        m_orientationOffsetRotationY = offset;
    }
    // Turns about the vertical multiply on the left and tilts on the right, so a ray is tilted in
    // view space first, then put through the device matrix, then turned.
    return m_externalRollRotation * matrix * m_externalPitchRotation;
}

void DVAGLSphericalShader::updateApplicationOrientation()
{
    // The task holds only a weak reference, so an answer that arrives after the shader is
    // destroyed finds nothing and returns.
    DVARunOnMainThread([weakOrientation = std::weak_ptr(m_lastApplicationOrientation)] {
        auto stored = weakOrientation.lock();
        if (!stored)
            return;
        // The orientation is fetched before the lock is taken, so the lock is held only for the
        // write.
        auto orientation = DVAApplication::sharedInstance().topViewControllerOrientation();
        platform::MutexLocker locker(stored->lock);
        stored->value = orientation;
    });
}

std::int64_t DVAGLSphericalShader::lastApplicationOrientation() const
{
    // Reads under the same lock the main-thread task writes under; the value is 0 until that task
    // first answers.
    platform::MutexLocker locker(m_lastApplicationOrientation->lock);
    return m_lastApplicationOrientation->value;
}

void DVAGLSphericalShader::setLastApplicationOrientation(std::int64_t orientation)
{
    // A later main-thread answer overwrites the value set here.
    platform::MutexLocker locker(m_lastApplicationOrientation->lock);
    m_lastApplicationOrientation->value = orientation;
}

} // namespace ads
