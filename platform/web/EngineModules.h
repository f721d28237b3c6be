#pragma once

// The web engines live in two shared modules of our own, loaded with dlopen when the first web view
// needs one, so a process that shows no web page never maps WebKitGTK or JavaScriptCore (about a
// hundred libraries and tens of MiB) and the app's first frame does not wait for them:
// - the script engine module carries what the script-only engine calls in JavaScriptCore, loaded by that
//   engine's script host (ScriptHostMain.cpp), a process of its own, never by the app;
// - the WebKit module carries what the WebKitGTK engine calls in WebKitGTK.
// Each module answers one table of the engine's functions. The engines' code stays in platform_web and
// calls the engine only through these tables: platform_web never links an engine library, so a direct
// call that slips in is a link error, not a silent load at start-up.
//
// Each is a SharedModule (platform/foundation/SharedModule.h): loaded once, on the first thread that
// asks; a module that is missing or broken is an error value with the reason, never a crash.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/SharedModule.h"

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <filesystem>

// X(name) for every JavaScriptCore function the script-only engine calls.
#define TPC_SCRIPT_ENGINE_FUNCTIONS(X)                                                                       \
    X(jsc_context_clear_exception)                                                                           \
    X(jsc_context_evaluate)                                                                                  \
    X(jsc_context_evaluate_with_source_uri)                                                                  \
    X(jsc_context_get_exception)                                                                             \
    X(jsc_context_get_global_object)                                                                         \
    X(jsc_context_new)                                                                                       \
    X(jsc_exception_report)                                                                                  \
    X(jsc_value_function_call)                                                                               \
    X(jsc_value_get_type)                                                                                    \
    X(jsc_value_is_function)                                                                                 \
    X(jsc_value_is_object)                                                                                   \
    X(jsc_value_is_undefined)                                                                                \
    X(jsc_value_new_from_json)                                                                               \
    X(jsc_value_new_function)                                                                                \
    X(jsc_value_object_get_property)                                                                         \
    X(jsc_value_object_get_property_at_index)                                                                \
    X(jsc_value_object_invoke_methodv)                                                                       \
    X(jsc_value_to_int32)                                                                                    \
    X(jsc_value_to_json)                                                                                     \
    X(jsc_virtual_machine_new)

// X(name) for every WebKitGTK (and JavaScriptCore, and libsoup for header fields) function the WebKitGTK
// engine calls.
#define TPC_WEBKIT_ENGINE_FUNCTIONS(X)                                                                       \
    X(jsc_value_is_undefined)                                                                                \
    X(jsc_value_to_json)                                                                                     \
    X(soup_message_headers_append)                                                                           \
    X(soup_message_headers_iter_init)                                                                        \
    X(soup_message_headers_iter_next)                                                                        \
    X(webkit_javascript_error_quark)                                                                         \
    X(webkit_memory_pressure_settings_free)                                                                  \
    X(webkit_memory_pressure_settings_new)                                                                   \
    X(webkit_memory_pressure_settings_set_conservative_threshold)                                            \
    X(webkit_memory_pressure_settings_set_memory_limit)                                                      \
    X(webkit_memory_pressure_settings_set_strict_threshold)                                                  \
    X(webkit_navigation_action_get_navigation_type)                                                          \
    X(webkit_navigation_action_get_request)                                                                  \
    X(webkit_navigation_action_is_user_gesture)                                                              \
    X(webkit_navigation_policy_decision_get_navigation_action)                                               \
    X(webkit_network_error_quark)                                                                            \
    X(webkit_network_session_get_default)                                                                    \
    X(webkit_network_session_get_type)                                                                       \
    X(webkit_network_session_new_ephemeral)                                                                  \
    X(webkit_policy_decision_ignore)                                                                         \
    X(webkit_policy_decision_use)                                                                            \
    X(webkit_policy_error_quark)                                                                             \
    X(webkit_script_dialog_close)                                                                            \
    X(webkit_script_dialog_confirm_set_confirmed)                                                            \
    X(webkit_script_dialog_get_dialog_type)                                                                  \
    X(webkit_script_dialog_get_message)                                                                      \
    X(webkit_script_dialog_prompt_get_default_text)                                                          \
    X(webkit_script_dialog_prompt_set_text)                                                                  \
    X(webkit_script_dialog_ref)                                                                              \
    X(webkit_script_dialog_unref)                                                                            \
    X(webkit_settings_get_type)                                                                              \
    X(webkit_settings_get_user_agent)                                                                        \
    X(webkit_settings_new)                                                                                   \
    X(webkit_settings_set_allow_file_access_from_file_urls)                                                  \
    X(webkit_settings_set_allow_universal_access_from_file_urls)                                             \
    X(webkit_settings_set_enable_javascript)                                                                 \
    X(webkit_settings_set_hardware_acceleration_policy)                                                      \
    X(webkit_settings_set_javascript_can_open_windows_automatically)                                         \
    X(webkit_settings_set_media_playback_allows_inline)                                                      \
    X(webkit_settings_set_media_playback_requires_user_gesture)                                              \
    X(webkit_uri_request_get_http_headers)                                                                   \
    X(webkit_uri_request_get_http_method)                                                                    \
    X(webkit_uri_request_get_uri)                                                                            \
    X(webkit_uri_request_new)                                                                                \
    X(webkit_uri_response_get_status_code)                                                                   \
    X(webkit_uri_response_get_uri)                                                                           \
    X(webkit_uri_scheme_request_finish)                                                                      \
    X(webkit_uri_scheme_request_finish_error)                                                                \
    X(webkit_uri_scheme_request_get_uri)                                                                     \
    X(webkit_user_content_manager_add_script)                                                                \
    X(webkit_user_content_manager_new)                                                                       \
    X(webkit_user_content_manager_register_script_message_handler)                                           \
    X(webkit_user_content_manager_unregister_script_message_handler)                                         \
    X(webkit_user_script_new)                                                                                \
    X(webkit_user_script_unref)                                                                              \
    X(webkit_web_context_get_type)                                                                           \
    X(webkit_web_context_new)                                                                                \
    X(webkit_web_context_register_uri_scheme)                                                                \
    X(webkit_web_resource_get_response)                                                                      \
    X(webkit_web_resource_get_uri)                                                                           \
    X(webkit_web_view_call_async_javascript_function)                                                        \
    X(webkit_web_view_call_async_javascript_function_finish)                                                 \
    X(webkit_web_view_can_go_back)                                                                           \
    X(webkit_web_view_can_go_forward)                                                                        \
    X(webkit_web_view_evaluate_javascript)                                                                   \
    X(webkit_web_view_evaluate_javascript_finish)                                                            \
    X(webkit_web_view_get_main_resource)                                                                     \
    X(webkit_web_view_get_settings)                                                                          \
    X(webkit_web_view_get_snapshot)                                                                          \
    X(webkit_web_view_get_snapshot_finish)                                                                   \
    X(webkit_web_view_get_type)                                                                              \
    X(webkit_web_view_get_uri)                                                                               \
    X(webkit_web_view_get_zoom_level)                                                                        \
    X(webkit_web_view_go_back)                                                                               \
    X(webkit_web_view_go_forward)                                                                            \
    X(webkit_web_view_is_loading)                                                                            \
    X(webkit_web_view_load_html)                                                                             \
    X(webkit_web_view_load_request)                                                                          \
    X(webkit_web_view_reload)                                                                                \
    X(webkit_web_view_set_background_color)                                                                  \
    X(webkit_web_view_set_zoom_level)                                                                        \
    X(webkit_web_view_stop_loading)                                                                          \
    X(webkit_web_view_terminate_web_process)

namespace platform {

// A module answers its table only to a program built with the same table, so a stale module from
// another build is refused rather than called through a wrong layout.
struct ScriptEngineFunctions {
    std::size_t size;
    TPC_SCRIPT_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_MEMBER)
};

struct WebKitEngineFunctions {
    std::size_t size;
    TPC_WEBKIT_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_MEMBER)
};

// Load the module on first call (on the calling thread) and answer its table, or why it cannot be had.
ErrorOr<const ScriptEngineFunctions*> loadScriptEngine();
ErrorOr<const WebKitEngineFunctions*> loadWebKitEngine();

// The table of a module already loaded; calling one before its load succeeded is a programmer error.
const ScriptEngineFunctions& scriptEngine();
const WebKitEngineFunctions& webKitEngine();
// Whether WebKitGTK's module has been loaded, without loading it or waiting for a load under way.
bool isWebKitEngineLoaded();

// Looks for the modules in `folder` only, for tests of a missing or broken module; before the first load.
// The script-only engine's hosts are told the same folder.
void setEngineModuleFolderForTesting(std::filesystem::path folder);
const std::filesystem::path& engineModuleFolderForTesting();

// The script-only engine's script host program (ScriptHostMain.cpp), which loads the script engine's
// module in a process of its own; looked for where the modules are (whatever folder is set for testing).
ErrorOr<std::filesystem::path> scriptHostProgram();

} // namespace platform

// The one symbol each module exports; the loader looks these names up.
extern "C" {
const platform::ScriptEngineFunctions* tpc_script_engine_functions();
const platform::WebKitEngineFunctions* tpc_webkit_engine_functions();
}
