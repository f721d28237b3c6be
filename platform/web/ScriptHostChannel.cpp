/*
 * Turns messages into length-prefixed frames and back, and moves frames over a blocking socket.
 * Every number is 32 bits, lowest byte first; encoding puts the kind in as the first field, and
 * decoding checks each count and length against the bytes left before copying. send writes the
 * whole frame through partial writes and interruptions; receive reads the four-byte header,
 * refuses an oversized length, then reads exactly that payload and decodes it.
 */
#include "platform/web/ScriptHostChannel.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* channelErrorDomain = "TPCScriptHostErrorDomain";

Error channelError(std::string description)
{
    return Error(channelErrorDomain, 1, std::move(description));
}

void appendNumber(std::string& bytes, std::uint32_t number)
{
    // Lowest byte first: 6 becomes 06 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((number >> shift) & 0xff));
}

std::uint32_t numberAt(std::string_view bytes)
{
    std::uint32_t number = 0;
    // Needs at least four bytes; takeNumber checks that before calling it.
    for (int index = 3; index >= 0; --index)
        number = (number << 8) | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(index)]);
    return number;
}

// Takes the next four bytes as a number.
ErrorOr<std::uint32_t> takeNumber(std::string_view& bytes)
{
    if (bytes.size() < 4)
        return channelError("A script host message ends inside a length.");
    auto number = numberAt(bytes);
    bytes.remove_prefix(4);
    return number;
}

} // namespace

const std::string& ScriptHostMessage::field(std::size_t index) const
{
    // A static empty string keeps the returned reference valid for an index out of range.
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

std::string encodeScriptHostMessage(const ScriptHostMessage& message)
{
    std::string payload;
    appendNumber(payload, static_cast<std::uint32_t>(message.fields.size() + 1));
    appendNumber(payload, static_cast<std::uint32_t>(message.kind.size()));
    payload += message.kind;
    for (const auto& field : message.fields) {
        appendNumber(payload, static_cast<std::uint32_t>(field.size()));
        payload += field;
    }
    std::string frame;
    appendNumber(frame, static_cast<std::uint32_t>(payload.size()));
    return frame + payload;
}

ErrorOr<ScriptHostMessage> decodeScriptHostMessage(std::string_view payload)
{
    auto count = TRY(takeNumber(payload));
    // Zero fields is refused, which also keeps fields.front() below valid, since the kind is
    // always there.
    if (count == 0 || count > maximumScriptHostFieldCount)
        return channelError("A script host message has " + std::to_string(count) + " fields.");
    std::vector<std::string> fields;
    for (std::uint32_t index = 0; index < count; ++index) {
        auto length = TRY(takeNumber(payload));
        // Comparing against what is left, before taking the bytes, keeps a huge length from
        // reading past the payload.
        if (length > payload.size())
            return channelError("A script host message's field runs past its end.");
        fields.emplace_back(payload.substr(0, length));
        payload.remove_prefix(length);
    }
    if (!payload.empty())
        return channelError("A script host message has bytes after its last field.");
    ScriptHostMessage message{std::move(fields.front()), {}};
    fields.erase(fields.begin());
    message.fields = std::move(fields);
    return message;
}

ScriptHostChannel::ScriptHostChannel(int socket) : m_socket(socket) {}

ScriptHostChannel::~ScriptHostChannel()
{
    ::close(m_socket);
}

ErrorOr<void> ScriptHostChannel::send(const ScriptHostMessage& message)
{
    auto frame = encodeScriptHostMessage(message);
    // The limit is on the payload, so the four-byte length header is not counted.
    if (frame.size() - 4 > maximumScriptHostFrameSize)
        return channelError("A script host message is larger than a frame may be.");
    std::string_view rest = frame;
    while (!rest.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a write
        // interrupted by a signal is retried.
        auto sent = ::send(m_socket, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return channelError(std::string("The script host's socket closed: ") + std::strerror(errno));
        rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

ErrorOr<ScriptHostMessage> ScriptHostChannel::receive()
{
    auto readExactly = [this](std::size_t length) -> ErrorOr<std::string> {
        std::string bytes(length, '\0');
        std::size_t filled = 0;
        while (filled < length) {
            auto count = ::recv(m_socket, bytes.data() + filled, length - filled, 0);
            if (count < 0 && errno == EINTR)
                continue;
            // A read of zero bytes means the peer closed its end.
            if (count <= 0)
                return channelError("The script host's socket closed.");
            filled += static_cast<std::size_t>(count);
        }
        return bytes;
    };
    auto header = TRY(readExactly(4));
    auto length = numberAt(header);
    // The length is checked before its buffer is allocated, so a bad header cannot make the
    // receiver allocate up to 4 GiB.
    if (length > maximumScriptHostFrameSize)
        return channelError("A script host frame of " + std::to_string(length) + " bytes is too large.");
    return decodeScriptHostMessage(TRY(readExactly(length)));
}

} // namespace platform
