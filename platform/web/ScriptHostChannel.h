#pragma once

// ScriptHostChannel: one end of the socket between a script-only web view (ScriptOnlyWebView.h) and the
// script host, the small process of ours that runs its page's scripts (ScriptHostMain.cpp), so a script
// that never returns can be stopped by ending the process. Both sides speak in messages: a kind and a
// few fields of bytes, each message one frame on the socket.
//
// Frame: the payload's length (4 bytes, little-endian), then the payload: the number of fields (4
// bytes), then each field as its length (4 bytes) and its bytes; the first field is the kind. Frames
// larger than maximumFrameSize, or payloads that do not add up, are refused: the other side runs a
// page's scripts and is trusted no further than the page.
//
// Owns its socket. Blocking; one thread sends and receives at a time.

#include "platform/foundation/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptHostMessage {
    std::string kind;
    std::vector<std::string> fields;

    // The field at `index`, or an empty one.
    const std::string& field(std::size_t index) const;
};

// A page's scripts and what they answer fit well within this; anything larger is refused.
inline constexpr std::size_t maximumScriptHostFrameSize = 64 * 1024 * 1024;
inline constexpr std::size_t maximumScriptHostFieldCount = 1024;

std::string encodeScriptHostMessage(const ScriptHostMessage&);
// The message in one frame's payload (without its length).
ErrorOr<ScriptHostMessage> decodeScriptHostMessage(std::string_view payload);

class ScriptHostChannel {
public:
    explicit ScriptHostChannel(int socket);
    ~ScriptHostChannel();
    ScriptHostChannel(const ScriptHostChannel&) = delete;
    ScriptHostChannel& operator=(const ScriptHostChannel&) = delete;

    // Fails once the other side is gone (never with SIGPIPE).
    ErrorOr<void> send(const ScriptHostMessage&);
    // Waits for the next message; fails when the other side is gone or sent a broken frame.
    ErrorOr<ScriptHostMessage> receive();

private:
    int m_socket;
};

} // namespace platform
