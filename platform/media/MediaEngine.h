#pragma once

// What the players share of GStreamer. GStreamer lives behind a shared module of ours
// (`libtpc_media_engine.so`, a SharedModule), loaded as the first player starts the engine, so a process
// that plays nothing never maps GStreamer (a dozen libraries) and the app's launch does not wait for it.
// The players call GStreamer only through the module's table of functions: platform_media never links
// GStreamer, so a direct call that slips in is a link error, not a silent load at start-up. A missing or
// broken module is said once in the log and is an engine that does not start: each player fails, the
// process goes on.
// Any thread. (Private to platform/media.)

#include "platform/foundation/SharedModule.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <cstddef>
#include <string>

// X(name) for every GStreamer function the players call.
#define TPC_MEDIA_ENGINE_FUNCTIONS(X)                                                                        \
    X(gst_app_sink_pull_preroll)                                                                             \
    X(gst_app_sink_pull_sample)                                                                              \
    X(gst_app_sink_set_callbacks)                                                                            \
    X(gst_app_src_end_of_stream)                                                                             \
    X(gst_app_src_get_current_level_bytes)                                                                   \
    X(gst_app_src_push_buffer)                                                                               \
    X(gst_app_src_set_callbacks)                                                                             \
    X(gst_buffer_new_allocate)                                                                               \
    X(gst_buffer_new_memdup)                                                                                 \
    X(gst_buffer_unref)                                                                                      \
    X(gst_bus_add_watch)                                                                                     \
    X(gst_caps_get_structure)                                                                                \
    X(gst_caps_new_simple)                                                                                   \
    X(gst_caps_unref)                                                                                        \
    X(gst_discoverer_discover_uri)                                                                           \
    X(gst_discoverer_info_get_duration)                                                                      \
    X(gst_discoverer_new)                                                                                    \
    X(gst_element_factory_make)                                                                              \
    X(gst_element_get_bus)                                                                                   \
    X(gst_element_message_full)                                                                              \
    X(gst_element_post_message)                                                                              \
    X(gst_element_query)                                                                                     \
    X(gst_element_query_duration)                                                                            \
    X(gst_element_query_position)                                                                            \
    X(gst_element_seek)                                                                                      \
    X(gst_element_set_state)                                                                                 \
    X(gst_filename_to_uri)                                                                                   \
    X(gst_init_check)                                                                                        \
    X(gst_message_new_buffering)                                                                             \
    X(gst_message_parse_buffering)                                                                           \
    X(gst_message_parse_error)                                                                               \
    X(gst_object_ref)                                                                                        \
    X(gst_object_ref_sink)                                                                                   \
    X(gst_object_unref)                                                                                      \
    X(gst_pad_get_current_caps)                                                                              \
    X(gst_query_get_n_buffering_ranges)                                                                      \
    X(gst_query_new_buffering)                                                                               \
    X(gst_query_parse_nth_buffering_range)                                                                   \
    X(gst_query_unref)                                                                                       \
    X(gst_resource_error_quark)                                                                              \
    X(gst_sample_get_buffer)                                                                                 \
    X(gst_sample_get_caps)                                                                                   \
    X(gst_sample_get_segment)                                                                                \
    X(gst_sample_unref)                                                                                      \
    X(gst_segment_to_stream_time)                                                                            \
    X(gst_structure_get_fraction)                                                                            \
    X(gst_structure_get_int)                                                                                 \
    X(gst_structure_get_name)                                                                                \
    X(gst_tag_list_get_string)                                                                               \
    X(gst_tag_list_get_uint)                                                                                 \
    X(gst_tag_list_unref)                                                                                    \
    X(gst_type_find_helper_for_data)                                                                         \
    X(gst_video_converter_frame)                                                                             \
    X(gst_video_converter_free)                                                                              \
    X(gst_video_converter_new)                                                                               \
    X(gst_video_frame_map)                                                                                   \
    X(gst_video_frame_unmap)                                                                                 \
    X(gst_video_info_from_caps)                                                                              \
    X(gst_video_info_set_format)

namespace platform {

// A module answers its table only to a program built with the same table.
struct MediaEngineFunctions {
    std::size_t size;
    TPC_MEDIA_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_MEMBER)
};

// Loads the module and starts GStreamer, once for the process; answers whether it runs.
bool initializeMediaEngine();
// The module's table; only after initializeMediaEngine() answered that the engine runs.
const MediaEngineFunctions& mediaEngine();

// The text of an error message of a pipeline's bus.
std::string errorMessageText(GstMessage*);

// Flags of playbin's "flags" property that the players turn off.
constexpr int playbinFlagVideo = 1 << 0;
constexpr int playbinFlagText = 1 << 2;

} // namespace platform

// The one symbol the module exports.
extern "C" const platform::MediaEngineFunctions* tpc_media_engine_functions();
