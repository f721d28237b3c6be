/*
 * Describes a pipeline as text, from a test source through the chosen encoder into the file. It
 * plays the pipeline, waits up to ten seconds for end of stream or an error, and then tears the
 * pipeline down.
 */
#include "platform/media/TestToneClip.h"

#include <gst/gst.h>

namespace platform {

void writeTestToneClip(const std::filesystem::path& path, const std::string& encoder, int numberOfBuffers)
{
    gst_init(nullptr, nullptr);
    // At 44100 Hz, 4410 samples make each buffer a tenth of a second, so two buffers give 0.2 s of
    // tone.
    std::string description = "audiotestsrc num-buffers=" + std::to_string(numberOfBuffers) +
                              " samplesperbuffer=4410 ! audioconvert ! " + encoder +
                              " ! filesink location=\"" + path.string() + "\"";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_message_unref(gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

} // namespace platform
