// Fuzzes what the ad URL stash files records by: the main-document addresses pages name. Each input line
// pair is a request address and its main document. Normalising a main document must be stable (the
// stash files under the normalised address and finds records again by normalising what it is asked),
// and records whose main document no ad view holds must leave nothing behind.

#include "ads/display/DVAAdURLStash.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        auto end = text.find('\n');
        result.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ads::DVAAdURLStash stash;
    auto input = lines(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t index = 0; index + 1 < input.size(); index += 2) {
        auto url = platform::URL::parse(input[index]);
        if (url.isError())
            continue;
        platform::URLRequest request(url.releaseValue());
        if (auto mainDocument = platform::URL::parse(input[index + 1]); !mainDocument.isError()) {
            auto normalized = ads::DVANormalizedURL(*mainDocument);
            FUZZ_CHECK(ads::DVANormalizedURL(normalized).absoluteString() == normalized.absoluteString());
            request.setMainDocumentURL(mainDocument.releaseValue());
        }
        std::string_view body = input[index + 1];
        stash.adViewWillLoadURLRequest(nullptr, request);
        stash.adViewRequestWillReceiveResponse(
            nullptr, request,
            platform::HTTPURLResponse(request.url(), 302, {{"Location", std::string(body)}}));
        stash.adViewRequestDidReceiveData(nullptr, request, platform::Data(body.begin(), body.end()));
        FUZZ_CHECK(!stash.responseBodyForRequest(request));
    }
    FUZZ_CHECK(!stash.hasLoadingAd());
    return 0;
}
