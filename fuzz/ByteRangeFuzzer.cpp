// Fuzzes the loopback server's answer to a Range field, as a client sends it: the input's first line
// is the field's value, the rest the body it is answered against. Whatever the field holds, the answer
// is the whole body (200), a slice of it with a Content-Range naming that slice (206), or nothing with
// "bytes */<length>" (416).

#include "fuzz/FuzzCheck.h"
#include "tools/adserver/ByteRangeAnswer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto lineEnd = input.find('\n');
    auto field = input.substr(0, lineEnd);
    auto body = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    auto answer = adserver::answerRange(field, body);
    auto length = std::to_string(body.size());
    switch (answer.status) {
    case 200:
        FUZZ_CHECK(answer.body == body && !answer.contentRange);
        break;
    case 206: {
        FUZZ_CHECK(!answer.body.empty() && answer.contentRange);
        auto first = static_cast<std::size_t>(answer.body.data() - body.data());
        FUZZ_CHECK(first + answer.body.size() <= body.size());
        FUZZ_CHECK(*answer.contentRange == "bytes " + std::to_string(first) + "-" +
                                               std::to_string(first + answer.body.size() - 1) + "/" + length);
        break;
    }
    case 416:
        FUZZ_CHECK(answer.body.empty() && answer.contentRange == "bytes */" + length);
        break;
    default:
        FUZZ_CHECK(false);
    }
    return 0;
}
