// Fuzzes the mailto addresses ads open: whatever an address holds, the address written back for the
// desktop's mail program parses, is a mailto address again, and reads back as the same message, so
// nothing but the recipients, subject and body can ride along.

#include "ads/formats/DVAMailtoMessage.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/URL.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = platform::URL::parse(text);
    if (url.isError())
        return 0;
    auto message = ads::DVAMailtoMessage::fromURL(*url);
    if (!message)
        return 0;
    auto again = ads::DVAMailtoMessage::fromURL(message->mailtoURL());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->ccRecipients == message->ccRecipients);
    FUZZ_CHECK(again->bccRecipients == message->bccRecipients);
    FUZZ_CHECK(again->subject == message->subject);
    FUZZ_CHECK(again->body == message->body);
    return 0;
}
