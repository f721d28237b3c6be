/*
 * Checks the frame format from both sides: messages with any bytes in their fields cross a socket
 * pair unchanged, payloads whose counts or lengths do not add up fail to decode, and a channel
 * refuses an oversized header and reports a closed peer on both receive and send.
 */
#include "platform/web/ScriptHostChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Writes a number as the channel does, lowest byte first, so broken payloads can be built by hand.
std::string number(std::uint32_t value)
{
    return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
            static_cast<char>((value >> 16) & 0xff), static_cast<char>(value >> 24)};
}

TEST(ScriptHostChannelTest, MessagesCrossTheSocketWholeWhateverTheirBytes)
{
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    ScriptHostChannel view(sockets[0]);
    ScriptHostChannel host(sockets[1]);
    // NUL and high bytes, an empty field and a 200,000-byte field check that stored lengths, not
    // terminators, delimit fields.
    const std::vector<ScriptHostMessage> messages{
        {"ready", {}},
        {"evaluate", {"while (true) {}", "https://ads.example.test/page.html"}},
        {"bridge", {std::string("\0\xff\xfe binary", 10), "", std::string(200'000, 'x')}},
    };
    for (const auto& message : messages) {
        ASSERT_FALSE(view.send(message).isError());
        auto received = host.receive();
        ASSERT_FALSE(received.isError()) << received.error().localizedDescription();
        EXPECT_EQ(received->kind, message.kind);
        EXPECT_EQ(received->fields, message.fields);
    }
}

TEST(ScriptHostChannelTest, BrokenFramesAndAGoneSideAreErrors)
{
    struct Case {
        const char* name;
        std::string payload;
    };
    // In "a length cut short" only two of the kind's four length bytes follow the count; in "a
    // huge length" the second field claims far more bytes than remain.
    const Case broken[] = {
        {"empty", ""},
        {"no fields", number(0)},
        {"too many fields", number(maximumScriptHostFieldCount + 1)},
        {"a length cut short", number(1) + std::string("\x05\x00", 2)},
        {"a field past the end", number(1) + number(6) + "kind"},
        {"bytes after the last field", number(1) + number(4) + "kind" + "!"},
        {"a huge length", number(2) + number(4) + "kind" + number(0xffffffff)},
    };
    for (const auto& [name, payload] : broken)
        EXPECT_TRUE(decodeScriptHostMessage(payload).isError()) << name;
    // An empty final field is valid: its zero length takes nothing and leaves no bytes over.
    auto whole = decodeScriptHostMessage(number(2) + number(4) + "done" + number(0));
    ASSERT_FALSE(whole.isError());
    EXPECT_EQ(whole->kind, "done");
    EXPECT_EQ(whole->fields, std::vector<std::string>{""});

    // A frame announcing more than a frame may hold is refused before anything is read into memory.
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    ScriptHostChannel view(sockets[0]);
    auto header = number(maximumScriptHostFrameSize + 1);
    ASSERT_EQ(write(sockets[1], header.data(), header.size()), 4);
    EXPECT_TRUE(view.receive().isError());
    // With the writing end closed, receive sees end of stream and send fails with an error rather
    // than a signal ending the test.
    close(sockets[1]);
    EXPECT_TRUE(view.receive().isError());
    EXPECT_TRUE(view.send({"answer", {"1", "true"}}).isError());
}

} // namespace
} // namespace platform
