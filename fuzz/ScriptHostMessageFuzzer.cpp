// Fuzzes the payloads of the frames a script-only view reads from its script host, which runs a page's
// scripts and is trusted no further than the page: a payload is one message or an error, and a message
// encodes back to the very frame it came from.

#include "fuzz/FuzzCheck.h"
#include "platform/web/ScriptHostChannel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view payload(reinterpret_cast<const char*>(data), size);
    auto message = platform::decodeScriptHostMessage(payload);
    if (message.isError())
        return 0;
    FUZZ_CHECK(message->fields.size() < platform::maximumScriptHostFieldCount);
    auto frame = platform::encodeScriptHostMessage(*message);
    FUZZ_CHECK(frame.size() == payload.size() + 4);
    FUZZ_CHECK(std::string_view(frame).substr(4) == payload);
    return 0;
}
