#include "platform/media/AudioOutput.h"

#include "platform/media/MediaEngine.h"
#include "platform/runloop/MainThread.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

std::shared_ptr<AudioOutput>& defaultOutputStorage()
{
    static std::shared_ptr<AudioOutput> output;
    return output;
}

// Plays at the pace of a real device, so a window with no sound card still shows playback as long
// as the clip lasts.
GstElement* createSilentSink()
{
    GstElement* sink = GST_ELEMENT_CAST(
        mediaEngine().gst_object_ref_sink(mediaEngine().gst_element_factory_make("fakesink", nullptr)));
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// The sink must open its device to be of use; one that cannot is dropped for the silent one.
GstElement* openedOrNull(GstElement* sink)
{
    if (!sink)
        return nullptr;
    mediaEngine().gst_object_ref_sink(sink);
    bool opened = mediaEngine().gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    mediaEngine().gst_element_set_state(sink, GST_STATE_NULL);
    if (!opened) {
        mediaEngine().gst_object_unref(sink);
        return nullptr;
    }
    return sink;
}

} // namespace

std::shared_ptr<AudioOutput> AudioOutput::defaultOutput()
{
    MAIN_THREAD_ONLY();
    auto& output = defaultOutputStorage();
    if (!output)
        output = std::make_shared<AudioOutput>();
    return output;
}

void AudioOutput::setDefaultOutput(std::shared_ptr<AudioOutput> output)
{
    MAIN_THREAD_ONLY();
    defaultOutputStorage() = std::move(output);
}

GstElement* AudioOutput::createSink()
{
    MAIN_THREAD_ONLY();
    if (!initializeMediaEngine())
        return nullptr;
    const char* requested = std::getenv("GST_AUDIO_SINK");
    std::string factory = requested && *requested ? requested : "autoaudiosink";
    if (factory == m_triedFactory) {
        GstElement* sink =
            m_triedFactoryOpens ? mediaEngine().gst_element_factory_make(factory.c_str(), nullptr) : nullptr;
        return sink ? GST_ELEMENT_CAST(mediaEngine().gst_object_ref_sink(sink)) : createSilentSink();
    }
    m_triedFactory = factory;
    GstElement* sink = openedOrNull(mediaEngine().gst_element_factory_make(factory.c_str(), nullptr));
    m_triedFactoryOpens = sink != nullptr;
    return sink ? sink : createSilentSink();
}

} // namespace platform
