#include "ads/video/DVAGLSphericalShader.h"

#include "platform/media/VideoOutput.h"
#include "platform/ui/GLContext.h"
#include "platform/ui/OpenGLES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ads {
namespace {

constexpr double pi = std::numbers::pi;

double radians(double degrees)
{
    return degrees * pi / 180;
}

// A panorama whose colour says where it was taken from: the chroma goes once round the colour wheel
// from left to right (so it meets itself at the seam) and the luma darkens from top to bottom.
platform::PixelBuffer panorama(platform::YCbCrMatrix matrix)
{
    constexpr int width = 512;
    constexpr int height = 256;
    platform::PixelBuffer frame;
    frame.format = platform::PixelFormat::NV12;
    frame.width = width;
    frame.height = height;
    frame.matrix = matrix;
    platform::PixelBuffer::Plane luma{std::vector<std::uint8_t>(width * height), width, width, height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            luma.bytes[y * width + x] =
                static_cast<std::uint8_t>(std::lround(40 + 170 * (1 - (y + 0.5) / height)));
    }
    constexpr int chromaWidth = width / 2;
    constexpr int chromaHeight = height / 2;
    platform::PixelBuffer::Plane chroma{std::vector<std::uint8_t>(chromaWidth * chromaHeight * 2),
                                        chromaWidth * 2, chromaWidth, chromaHeight};
    for (int y = 0; y < chromaHeight; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            double angle = 2 * pi * (x + 0.5) / chromaWidth;
            chroma.bytes[(y * chromaWidth + x) * 2] =
                static_cast<std::uint8_t>(std::lround(128 + 90 * std::cos(angle)));
            chroma.bytes[(y * chromaWidth + x) * 2 + 1] =
                static_cast<std::uint8_t>(std::lround(128 + 90 * std::sin(angle)));
        }
    }
    frame.planes = {std::move(luma), std::move(chroma)};
    return frame;
}

// Bilinear filtering as GL does it, texel centres at half steps, clamped to the edges.
double sample(const platform::PixelBuffer::Plane& plane, int channels, int channel, double u, double v)
{
    double x = u * plane.width - 0.5;
    double y = v * plane.height - 0.5;
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    double fx = x - x0;
    double fy = y - y0;
    auto texel = [&](int column, int row) {
        column = std::clamp(column, 0, plane.width - 1);
        row = std::clamp(row, 0, plane.height - 1);
        return plane.bytes[row * plane.stride + column * channels + channel] / 255.0;
    };
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

// The same projection on the CPU: for a pixel of a width × height view turned by `yaw` about the
// vertical and tilted by `pitch`, the panorama's colour in the direction it looks, as red, green, blue.
// Unturned, the view looks level at the panorama's middle, as the shader's does without device motion:
// its fixed quarter turn about the horizontal axis belongs with the attitude of a phone (measured from
// the phone lying flat) and, with no attitude to pair with on a desktop, would aim the first view
// straight up at the panorama's top edge, where a person sitting at an upright screen never looks.
std::array<int, 3> referencePixel(const platform::PixelBuffer& frame, double yaw, double pitch, int column,
                                  int row, int width, int height)
{
    // 50 degrees for the longer side, as tangents; the shorter side keeps the aspect.
    double tangentX = std::tan(radians(50));
    double tangentY = tangentX * height / width;
    double x = (2 * (column + 0.5) / width - 1) * tangentX;
    double y = (1 - 2 * (row + 0.5) / height) * tangentY;
    double z = -1;
    // Tilt about the view's own horizontal axis, then turn about the vertical.
    double tiltedY = y * std::cos(pitch) - z * std::sin(pitch);
    double tiltedZ = y * std::sin(pitch) + z * std::cos(pitch);
    double turnedX = x * std::cos(yaw) + tiltedZ * std::sin(yaw);
    double turnedZ = -x * std::sin(yaw) + tiltedZ * std::cos(yaw);
    double length = std::sqrt(turnedX * turnedX + tiltedY * tiltedY + turnedZ * turnedZ);
    double u = 0.5 + std::atan2(turnedX, -turnedZ) / (2 * pi);
    double v = std::acos(tiltedY / length) / pi;

    double luma = sample(frame.planes[0], 1, 0, u, v) - 16.0 / 255;
    double cb = sample(frame.planes[1], 2, 0, u, v) - 0.5;
    double cr = sample(frame.planes[1], 2, 1, u, v) - 0.5;
    bool is601 = frame.matrix == platform::YCbCrMatrix::ITU_R_601;
    double red = 1.164 * luma + (is601 ? 1.596 : 1.793) * cr;
    double green = 1.164 * luma - (is601 ? 0.392 : 0.213) * cb - (is601 ? 0.813 : 0.533) * cr;
    double blue = 1.164 * luma + (is601 ? 2.017 : 2.112) * cb;
    auto byte = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return {byte(red), byte(green), byte(blue)};
}

struct Drawing {
    std::unique_ptr<platform::GLContext> context = MUST(platform::GLContext::create());
    std::unique_ptr<platform::GLFramebuffer> framebuffer;
    std::unique_ptr<DVAGLSphericalShader> shader;

    Drawing(int width, int height)
    {
        if (!context || !context->makeCurrent())
            return;
        framebuffer = platform::GLFramebuffer::create(width, height);
        shader = DVAGLSphericalShader::create(0.2, 0.2);
    }
    ~Drawing()
    {
        shader.reset();
        framebuffer.reset();
        if (context)
            context->clearCurrent();
    }

    std::shared_ptr<const platform::PixelBuffer> draw(const platform::PixelBuffer* frame)
    {
        framebuffer->bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        shader->displayPixelBufferInViewPortRect(
            frame, {0, 0, double(framebuffer->width()), double(framebuffer->height())});
        return framebuffer->readPixels();
    }
};

std::array<int, 3> rgbAt(const platform::PixelBuffer& picture, int column, int row)
{
    const auto& plane = picture.planes.at(0);
    const std::uint8_t* pixel = plane.bytes.data() + row * plane.stride + column * 4;
    return {pixel[2], pixel[1], pixel[0]};
}

// The shader, drawn headless on EGL, against the CPU's projection of the same panorama, pixel by pixel,
// for views that drags turned and tilted (0.2 degrees a point, the default).
TEST(DVAGLSphericalShaderTest, DrawsWhatTheCPUProjectionOfThePanoramaShowsAtEachViewAngle)
{
    constexpr int width = 160;
    constexpr int height = 90;
    constexpr int tolerance = 3;
    Drawing drawing(width, height);
    ASSERT_TRUE(drawing.framebuffer) << "EGL on Mesa's surfaceless platform with OpenGL ES 2";
    ASSERT_TRUE(drawing.shader);
    struct ViewAngle {
        const char* name;
        platform::Point drag;
        platform::YCbCrMatrix matrix;
    };
    const ViewAngle angles[] = {
        {"level, facing the middle", {0, 0}, platform::YCbCrMatrix::ITU_R_601},
        {"turned a quarter", {450, 0}, platform::YCbCrMatrix::ITU_R_601},
        {"turned to face the seam", {-900, 0}, platform::YCbCrMatrix::ITU_R_601},
        {"tilted up", {0, 150}, platform::YCbCrMatrix::ITU_R_709},
        {"turned and tilted down", {-300, -100}, platform::YCbCrMatrix::ITU_R_601},
    };
    platform::Point turnedSoFar;
    for (const auto& angle : angles) {
        SCOPED_TRACE(angle.name);
        // Drags add up: each row drags from where the last one left the view.
        drawing.shader->handleUserTouchMovedByVector(
            {angle.drag.x - turnedSoFar.x, angle.drag.y - turnedSoFar.y});
        turnedSoFar = angle.drag;
        auto frame = panorama(angle.matrix);
        auto picture = drawing.draw(&frame);
        double yaw = radians(angle.drag.x * 0.2);
        double pitch = radians(angle.drag.y * 0.2);
        int worst = 0;
        int mismatched = 0;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                auto drawn = rgbAt(*picture, column, row);
                auto expected = referencePixel(frame, yaw, pitch, column, row, width, height);
                int difference = 0;
                for (int channel = 0; channel < 3; ++channel)
                    difference = std::max(difference, std::abs(drawn[channel] - expected[channel]));
                worst = std::max(worst, difference);
                mismatched += difference > tolerance;
            }
        }
        EXPECT_EQ(mismatched, 0) << "worst difference " << worst;
    }
}

TEST(DVAGLSphericalShaderTest, DragsTurnAndTiltTheViewAndTheViewportSetsTheFieldsOfView)
{
    Drawing drawing(16, 9);
    ASSERT_TRUE(drawing.shader);
    auto& shader = *drawing.shader;

    shader.handleUserTouchMovedByVector({100, 0});
    auto turned = DVAGLMatrix4::rotationY(static_cast<float>(radians(20)));
    for (int index = 0; index < 16; ++index)
        EXPECT_NEAR(shader.externalRollRotation().elements[index], turned.elements[index], 1e-6) << index;
    EXPECT_EQ(shader.externalPitchRotation(), DVAGLMatrix4::identity());

    const float fiftyDegrees = static_cast<float>(radians(50));
    auto [wideX, wideY] = DVAGLSphericalShader::fieldsOfViewForViewport({0, 0, 1600, 900});
    EXPECT_FLOAT_EQ(wideX, fiftyDegrees);
    EXPECT_FLOAT_EQ(wideY, static_cast<float>(std::atan(9.0 / 16 * std::tan(radians(50)))));
    auto [tallX, tallY] = DVAGLSphericalShader::fieldsOfViewForViewport({0, 0, 900, 1600});
    EXPECT_FLOAT_EQ(tallX, wideY);
    EXPECT_FLOAT_EQ(tallY, fiftyDegrees);
    auto [squareX, squareY] = DVAGLSphericalShader::fieldsOfViewForViewport({0, 0, 300, 300});
    EXPECT_FLOAT_EQ(squareX, fiftyDegrees);
    EXPECT_FLOAT_EQ(squareY, fiftyDegrees);
}

// Before any frame there is nothing to sample: the view keeps its clear colour rather than showing
// what empty textures turn into; afterwards a draw without a new frame shows the last one.
TEST(DVAGLSphericalShaderTest, ShowsNothingBeforeTheFirstFrameAndTheLastFrameWhenNoNewOneCame)
{
    Drawing drawing(16, 9);
    ASSERT_TRUE(drawing.shader);
    EXPECT_EQ(rgbAt(*drawing.draw(nullptr), 8, 4), (std::array<int, 3>{0, 0, 0}));
    auto frame = panorama(platform::YCbCrMatrix::ITU_R_601);
    auto withFrame = rgbAt(*drawing.draw(&frame), 8, 4);
    EXPECT_NE(withFrame, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(rgbAt(*drawing.draw(nullptr), 8, 4), withFrame);
    platform::PixelBuffer truncated = frame;
    truncated.planes[1].bytes.resize(10);
    EXPECT_EQ(rgbAt(*drawing.draw(&truncated), 8, 4), withFrame)
        << "a frame whose planes do not fit is skipped";
}

} // namespace
} // namespace ads
