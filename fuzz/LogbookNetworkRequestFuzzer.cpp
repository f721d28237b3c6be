// Fuzzes what the downloaded logging script asks of the native network bridge, as the JSON its ask
// arrives in: a request is made only for an http(s) URL, with a body within the cap and a response cap
// set, and everything else is an error value.

#include "ads/telemetry/DVALogbookNetworkBridge.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parameters = platform::parseJson(text);
    if (parameters.isError())
        return 0;
    auto request = ads::DVALogbookNetworkRequest(*parameters);
    if (request.isError())
        return 0;
    const auto& scheme = request->url().scheme();
    FUZZ_CHECK(scheme == "http" || scheme == "https");
    FUZZ_CHECK(request->httpBody().size() <= ads::kDVALogbookMaximumRequestBodyBytes);
    FUZZ_CHECK(request->maximumResponseSize() == ads::kDVALogbookMaximumResponseBytes);
    FUZZ_CHECK(!request->httpMethod().empty());
    return 0;
}
