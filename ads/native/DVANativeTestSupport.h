#pragma once

// What the native formats' tests share: image files as an image server sends them (PNG, JPEG, GIF),
// made at test time; a native ad with what a format decides (its template id and required assets);
// and the JSON arguments of the native script calls an ad's page was asked to make. Test support
// (ads_native_testsupport); main thread.

#include "ads/loading/DVASlotTestSupport.h"
#include "ads/native/DVANativeAd.h"
#include "platform/ui/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// A PNG file of one colour (0xAARRGGBB).
inline std::string DVATestPNGBytes(int width, int height, uint32_t argb = 0xFFCA2329)
{
    auto png = platform::Image::createFilled({static_cast<double>(width), static_cast<double>(height)}, argb)
                   ->PNGRepresentation();
    return std::string(png->begin(), png->end());
}

// An image file of one colour (0xRRGGBBAA, as gdk-pixbuf fills) in a format gdk-pixbuf writes ("jpeg",
// "bmp", "ico", ...).
inline std::string DVATestImageFileBytes(const char* format, int width, int height,
                                         uint32_t rgba = 0x0CAECEFF)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string bytes = saved ? std::string(buffer, size) : std::string();
    g_free(buffer);
    return bytes;
}

// A JPEG file of one colour (0xRRGGBBAA).
inline std::string DVATestJPEGBytes(int width, int height, uint32_t rgba = 0x0CAECEFF)
{
    return DVATestImageFileBytes("jpeg", width, height, rgba);
}

// A 1×1 red GIF.
inline const std::string& DVATestGIFBytes()
{
    static const std::string bytes(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x01\x00\x00"
        "\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
        "D\x01\x00;",
        43);
    return bytes;
}

class DVATestNativeAd : public DVANativeAd {
public:
    explicit DVATestNativeAd(const platform::Dictionary& adJSON,
                             const DVAAdConfiguration& options = DVAAdConfiguration({}),
                             std::set<std::string> requiredAssets = {})
        : DVANativeAd(adJSON, options), m_requiredAssets(std::move(requiredAssets))
    {
    }
    std::string adFormatTemplateID() const override { return "1"; }
    std::set<std::string> requiredAssets() const override { return m_requiredAssets; }

private:
    std::set<std::string> m_requiredAssets;
};

// The argument of each call of the native script function the page was asked to make, in order
// ("handleClickDmsg" gives the click messages). A call with anything but one dictionary gives an empty one.
inline std::vector<platform::Dictionary> DVANativeScriptCalls(const DVARecordingSlotAdView& page,
                                                              std::string_view function)
{
    std::vector<platform::Dictionary> arguments;
    for (const auto& call : page.callsNamed("doruva.zeva.nativeAds." + std::string(function))) {
        if (call.kind != "call")
            continue;
        const platform::Dictionary* argument =
            call.arguments.size() == 1 ? call.arguments[0].asDictionary() : nullptr;
        arguments.push_back(argument ? *argument : platform::Dictionary());
    }
    return arguments;
}

// The asset of each click message, in order.
inline std::vector<std::string> DVAClickedAssets(const DVARecordingSlotAdView& page)
{
    std::vector<std::string> assets;
    for (const auto& message : DVANativeScriptCalls(page, "handleClickDmsg")) {
        const platform::Value* click = message.get("click");
        const std::string* asset =
            click && click->asDictionary() ? click->asDictionary()->getString("asset") : nullptr;
        assets.push_back(asset ? *asset : "");
    }
    return assets;
}

} // namespace ads
