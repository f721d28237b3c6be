#pragma once

// What the network protocol calls of libsoup. libsoup lives behind a shared module of ours
// (`libtpc_network_engine.so`, a SharedModule), loaded by the first request or by the network stack's
// warm-up, so a process that never reaches the network never maps libsoup and the libraries behind it
// (HTTP/2, Kerberos, the public-suffix list: a dozen), and the app's start does not wait for them.
// platform_net calls libsoup only through the module's table and never links it, so a direct call that
// slips in is a link error, not a silent load at start-up. A missing or broken module is said once in the
// log; each request then fails.
// Any thread. (Private to platform/net.)

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/SharedModule.h"

#include <libsoup/soup.h>

#include <cstddef>

// X(name) for every libsoup function the network protocol calls.
#define TPC_NETWORK_ENGINE_FUNCTIONS(X)                                                                      \
    X(soup_cookie_jar_get_type)                                                                              \
    X(soup_message_add_flags)                                                                                \
    X(soup_message_disable_feature)                                                                          \
    X(soup_message_get_connection_id)                                                                        \
    X(soup_message_get_method)                                                                               \
    X(soup_message_get_metrics)                                                                              \
    X(soup_message_get_request_headers)                                                                      \
    X(soup_message_get_response_headers)                                                                     \
    X(soup_message_get_status)                                                                               \
    X(soup_message_headers_append)                                                                           \
    X(soup_message_headers_foreach)                                                                          \
    X(soup_message_headers_get_content_length)                                                               \
    X(soup_message_headers_get_encoding)                                                                     \
    X(soup_message_is_keepalive)                                                                             \
    X(soup_message_metrics_get_response_body_bytes_received)                                                 \
    X(soup_message_new)                                                                                      \
    X(soup_message_new_from_uri)                                                                             \
    X(soup_message_set_request_body_from_bytes)                                                              \
    X(soup_session_add_feature_by_type)                                                                      \
    X(soup_session_error_quark)                                                                              \
    X(soup_session_new)                                                                                      \
    X(soup_session_send_async)                                                                               \
    X(soup_session_send_finish)                                                                              \
    X(soup_status_get_phrase)

namespace platform {

// A module answers its table only to a program built with the same table.
struct NetworkEngineFunctions {
    std::size_t size;
    TPC_NETWORK_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_MEMBER)
};

// Loads the module on first call (on the calling thread) and answers its table, or why it cannot be had.
ErrorOr<const NetworkEngineFunctions*> loadNetworkEngine();
// The table of the module already loaded; calling it before a load succeeded is a programmer error.
const NetworkEngineFunctions& networkEngine();
// The table if the module is loaded, without loading it or waiting for a load under way; else null.
const NetworkEngineFunctions* loadedNetworkEngine();

} // namespace platform

// The one symbol the module exports.
extern "C" const platform::NetworkEngineFunctions* tpc_network_engine_functions();
