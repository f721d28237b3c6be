/*
 * Writes an MP4 by describing a GStreamer pipeline as text: test frames are encoded with x264 into
 * a muxer named mux, and an optional second branch feeds test sound encoded to AAC into the same
 * muxer. It answers true only when end of stream arrives within thirty seconds.
 * temporaryTestFilePath puts the process id into the file name.
 */
#include "platform/media/TestVideoClip.h"

#include <gst/gst.h>
#include <string>
#include <unistd.h>

namespace platform {

bool writeTestVideoClip(const std::filesystem::path& path, const TestVideoClip& clip)
{
    gst_init(nullptr, nullptr);
    // Sound in buffers of a hundredth of a second, as many as the video lasts.
    int soundBuffers = clip.numberOfFrames * 100 / clip.framesPerSecond;
    std::string description =
        "videotestsrc num-buffers=" + std::to_string(clip.numberOfFrames) + " pattern=" + clip.pattern +
        " ! video/x-raw,format=I420,width=" + std::to_string(clip.width) +
        ",height=" + std::to_string(clip.height) + ",framerate=" + std::to_string(clip.framesPerSecond) +
        "/1 ! x264enc speed-preset=ultrafast key-int-max=" + std::to_string(clip.framesPerSecond / 3 + 1) +
        " ! mp4mux faststart=true name=mux ! filesink location=\"" + path.string() + "\"";
    if (clip.withSound)
        description += " audiotestsrc num-buffers=" + std::to_string(soundBuffers) +
                       " samplesperbuffer=441 ! audio/x-raw,rate=44100 ! audioconvert ! avenc_aac ! mux.";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // gst_parse_launch may return a pipeline together with an error; both count as failure, and
    // whatever was made is released.
    if (!pipeline || error) {
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // An error message, or a timeout that leaves no message, gives false.
    bool written = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return written;
}

std::filesystem::path temporaryTestFilePath(const std::string& name, const std::string& extension)
{
    return std::filesystem::temp_directory_path() /
           (name + "-" + std::to_string(::getpid()) + "." + extension);
}

} // namespace platform
