/*
 * Keeps each event its players report and adds up the durations of the buffers a fakesink hands
 * off. The sink syncs to the clock only at real-time pace; otherwise it takes buffers as fast as
 * they come.
 */
#include "platform/media/RecordingAudioOutput.h"

#include <gst/gst.h>

namespace platform {

GstElement* RecordingAudioOutput::createSink()
{
    GstElement* sink = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
    g_object_set(sink, "sync", m_pace == Pace::RealTime, "signal-handoffs", TRUE, nullptr);
    // The sink never outlives the players of this output: they hold the output shared.
    g_signal_connect(sink, "handoff", G_CALLBACK(didReceiveBuffer), this);
    return sink;
}

void RecordingAudioOutput::didReceiveBuffer(GstElement*, void* buffer, void*, RecordingAudioOutput* output)
{
    auto duration = GST_BUFFER_DURATION(static_cast<GstBuffer*>(buffer));
    // A buffer with no valid duration is left out of the total.
    if (GST_CLOCK_TIME_IS_VALID(duration))
        output->m_renderedNanoseconds += duration;
}

void RecordingAudioOutput::playerDidReport(const AudioEvent& event)
{
    m_events.push_back(event);
}

double RecordingAudioOutput::renderedSeconds() const
{
    // Nanoseconds are divided by GST_SECOND, so 1500000000 gives 1.5.
    return static_cast<double>(m_renderedNanoseconds.load()) / GST_SECOND;
}

} // namespace platform
