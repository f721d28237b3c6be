/*
 * Checks how native ad images are built from their JSON dictionaries and lists, and how they load
 * from a local ad server started for each load test. The fixture's load helper starts a load,
 * confirms the completion has not run yet, spins the main loop until it has run and returns its
 * error. servedImage registers a fixture body under a path and builds an image that points there.
 * The cases cover decoding at a scale, bodies that must fail with the internal error and their
 * byte count, the pixel cap, the byte cap and the format of the description.
 */
#include "ads/native/DVANativeAdImage.h"

#include "ads/native/DVANativeTestSupport.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Image.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

TEST(DVANativeAdImageTest, ImageDictionariesOfTheAdJSON)
{
    // The integer 2 counts as a number, so the scale stays 2.
    auto icon = DVANativeAdImage::initWithDictionary({{"url", "https://cdn.example/icon.png"}, {"scale", 2}});
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->required()) << "an image without \"require\" is required";
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->imageURL()->absoluteString(), "https://cdn.example/icon.png");
    EXPECT_FALSE(icon->image());
    auto optional = DVANativeAdImage::initWithDictionary(
        {{"url", "http://cdn.example/i.jpg"}, {"require", false}, {"scale", -3}});
    ASSERT_TRUE(optional);
    EXPECT_FALSE(optional->required());
    EXPECT_EQ(optional->scale(), 1) << "a scale that is not positive reads as 1";

    // Each of these either fails to parse or is not http(s), so initWithDictionary returns null.
    for (const char* url :
         {"", "not a url", "file:///etc/passwd", "data:image/png;base64,AAAA", "javascript:1"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(DVANativeAdImage::initWithDictionary({{"url", url}}));
    }
    // A number under "url" is no string, so getString finds nothing.
    EXPECT_FALSE(DVANativeAdImage::initWithDictionary({{"url", 7}}));

    // In order, the list holds a rejected scheme, a usable image, a non-dictionary entry that is
    // skipped, and a second usable image.
    platform::Array list{platform::Dictionary{{"url", "ftp://cdn.example/a.png"}},
                         platform::Dictionary{{"url", "https://cdn.example/b.png"}}, "not a dictionary",
                         platform::Dictionary{{"url", "https://cdn.example/c.png"}}};
    EXPECT_FALSE(DVANativeAdImage::nativeAdImagesFromImageConfigurationArray(list, nullptr))
        << "only the first dictionary counts, even when it makes no image";
    DVANativeAdImageAdLoaderOptions multiple;
    multiple.shouldRequestMultipleImages = true;
    // With the option the list gives b and c, because the ftp entry and the string drop out.
    auto all = DVANativeAdImage::nativeAdImagesFromImageConfigurationArray(list, &multiple);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[1]->imageURL()->absoluteString(), "https://cdn.example/c.png");
    EXPECT_FALSE(DVANativeAdImage::nativeAdImagesFromImageConfigurationArray({}, &multiple))
        << "no image at all is nothing, not an empty list";
}

class DVANativeAdImageLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each load test gets its own server, so fixtures and request counts start fresh.
        auto started = adserver::AdServer::start({});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
    }

    std::optional<platform::Error> load(DVANativeAdImage& image)
    {
        bool done = false;
        std::optional<platform::Error> outcome;
        image.loadImageWithCompletionHandler([&](std::optional<platform::Error> error) {
            EXPECT_TRUE(platform::isMainThread()) << "the image is decoded on a worker, then handed over";
            done = true;
            outcome = std::move(error);
        });
        EXPECT_FALSE(done) << "the completion always comes later";
        // spinUntil runs the main loop, which is where the posted completion can arrive.
        EXPECT_TRUE(platform::spinUntil([&] { return done; }));
        return outcome;
    }
    std::shared_ptr<DVANativeAdImage> servedImage(const std::string& path, adserver::Fixture fixture)
    {
        m_server->addFixture(path, std::move(fixture));
        return DVANativeAdImage::initWithDictionary({{"url", m_server->url(path)}});
    }

    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
};

TEST_F(DVANativeAdImageLoadTest, PNGJPEGAndGIFDecodeAtTheirScale)
{
    struct Case {
        const char* path;
        std::string body;
        const char* contentType;
        platform::Size size;
    };
    // The expected sizes are the pixel sizes divided by the scale of 2: 600 × 314 pixels give 300
    // × 157, and 128 × 128 give 64 × 64.
    const Case cases[] = {
        {"/img/headline.png", DVATestPNGBytes(600, 314), "image/png", {300, 157}},
        {"/img/icon.jpg", DVATestJPEGBytes(128, 128), "image/jpeg", {64, 64}},
        {"/img/badge.gif", DVATestGIFBytes(), "image/gif", {0.5, 0.5}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        // The decoder goes by the bytes, not by this content type.
        m_server->addFixture(testCase.path, {.contentType = testCase.contentType, .body = testCase.body});
        auto image =
            DVANativeAdImage::initWithDictionary({{"url", m_server->url(testCase.path)}, {"scale", 2}});
        ASSERT_TRUE(image);
        EXPECT_FALSE(load(*image));
        ASSERT_TRUE(image->image());
        EXPECT_EQ(image->image()->size(), testCase.size);
    }
    // Counting requests before and after the load shows that a picture supplied at construction
    // completes without using the network.
    std::size_t requests = m_server->requests().size();
    auto given = DVANativeAdImage::initWithImage(platform::Image::createFilled({4, 4}, 0xFF000000));
    EXPECT_FALSE(load(*given));
    EXPECT_EQ(m_server->requests().size(), requests) << "an image made with its picture sends no request";
}

TEST_F(DVANativeAdImageLoadTest, WhatDoesNotDecodeFailsWithError11AndNeverCrashes)
{
    std::string png = DVATestPNGBytes(40, 40);
    std::string jpeg = DVATestJPEGBytes(40, 40);
    struct Case {
        const char* path;
        std::string body;
    };
    // Every body fails at one of three stages. Empty input fails the size check; the HTML page and
    // the BMP, ICO, SVG and PPM files fail the signature check; the cut and corrupt files fail in
    // the decoder. Each ends with the same finishLoading message, because the decoder's own error
    // is dropped on the worker.
    const Case cases[] = {
        {"/img/empty.png", ""},
        {"/img/cut.png", png.substr(0, png.size() / 2)},
        {"/img/cut.jpg", jpeg.substr(0, 40)},
        {"/img/cut.gif", DVATestGIFBytes().substr(0, 20)},
        {"/img/corrupt.png", png.substr(0, 16) + std::string(200, '\xEE')},
        {"/img/page.html", "<html><body>Not found</body></html>"},
        // Whole images of formats the image library reads, which ads do not come in.
        {"/img/picture.bmp", DVATestImageFileBytes("bmp", 40, 40)},
        {"/img/icon.ico", DVATestImageFileBytes("ico", 16, 16)},
        {"/img/drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                             R"(<rect width="40" height="40" fill="red"/></svg>)"},
        {"/img/picture.ppm", "P3\n2 1\n255\n255 0 0 0 0 255\n"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        auto image = servedImage(testCase.path, {.body = testCase.body});
        auto error = load(*image);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kDVAErrorInternalError);
        // The message embeds description(), so the expected text is built from the same image.
        EXPECT_EQ(error->localizedDescription(), "Failed to load " + image->description() + ". Received " +
                                                     std::to_string(testCase.body.size()) + " bytes.");
        EXPECT_FALSE(image->image());
    }

    // A file URL passes initWithURLScale but fails before any request is made, and the message
    // names the URL.
    auto noAddress = DVANativeAdImage::initWithURLScale(*platform::URL::parse("file:///tmp/x.png"), 1);
    auto error = load(*noAddress);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "Couldn't create URL request for file:///tmp/x.png.");
}

TEST_F(DVANativeAdImageLoadTest, APictureOverThePixelCapIsRefusedBeforeItIsDrawn)
{
    auto image = servedImage("/img/huge.png", {.body = DVATestPNGBytes(64, 64)});
    // 64 × 63 = 4,032 pixels is one row short of the 4,096 in a 64 × 64 picture, so the served
    // picture is just over the cap.
    platform::Image::setMaximumPixelCount(64 * 63);
    auto error = load(*image);
    // The cap is restored before any assertion can end the test, so later tests see the default.
    platform::Image::setMaximumPixelCount(platform::Image::kDefaultMaximumPixelCount);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kDVAErrorInternalError);
    // One byte over the 8 MiB cap fails on size alone, before the leading bytes are looked at.
    EXPECT_TRUE(DVADecodeNativeAdImageData(std::string(kDVANativeAdImageMaximumBytes + 1, 'x'), 1).isError());
}

TEST(DVANativeAdImageTest, TheDescriptionNamesScaleAndAddress)
{
    auto image = DVANativeAdImage::initWithURLScale(*platform::URL::parse("https://cdn.example/a.png"), 1.5);
    std::string description = image->description();
    // The address differs from run to run, so only its 0x prefix is checked.
    EXPECT_TRUE(description.starts_with("<DVANativeAdImage: 0x")) << description;
    EXPECT_TRUE(description.ends_with(" scale: 1.500000 URL: https://cdn.example/a.png>")) << description;
}

} // namespace
