#include "ads/video/DVACachedReadServing.h"

#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace ads {
namespace {

using platform::AssetResourceLoadingRequest;
using platform::AssetResourceServing;
using platform::values_for_testing::url;

constexpr std::int64_t kClipBytes = 3 * kDVAServedChunkBytes;

// A download wholly in, whose first read ends the request it is read for, as a seek or a player torn
// down does on another thread while the loader reads. A read beyond the fourth fails, so a serve that
// never stops ends anyway.
class EndingOnFirstReadCache {
public:
    explicit EndingOnFirstReadCache(std::function<void()> endRequest) : m_endRequest(std::move(endRequest)) {}

    bool completed() const { return true; }
    bool valid() const { return true; }
    bool responseHeadersReceived() const { return true; }
    std::int64_t contentLength() const { return kClipBytes; }
    std::int64_t cachedContentSize() const { return kClipBytes; }
    std::optional<std::string> contentType() const { return "video/mp4"; }
    platform::ErrorOr<std::optional<platform::Data>> dataWithRange(std::uint64_t, std::uint64_t length) const
    {
        if (++m_reads == 1)
            m_endRequest();
        if (m_reads > 4)
            return platform::Error("test", 1, "read again for a request that takes nothing");
        return std::optional(platform::Data(length, 0x2a));
    }
    int reads() const { return m_reads; }

private:
    std::function<void()> m_endRequest;
    mutable int m_reads{0};
};

// A request ended while a piece of it is being read takes nothing more: the serve returns at once and
// reads nothing further for it, however much of its range is left.
TEST(DVACachedReadServingTest, ARequestEndedWhileItIsServedEndsTheServe)
{
    const struct {
        const char* name;
        std::function<void(AssetResourceLoadingRequest&)> end;
    } cases[] = {
        {"cancelled by its player", [](AssetResourceLoadingRequest& request) { request.cancel(); }},
        {"failed by the loader's cancel",
         [](AssetResourceLoadingRequest& request) {
             request.finishLoadingWithError(platform::Error("test", 11, "canceled"));
         }},
        {"finished", [](AssetResourceLoadingRequest& request) { request.finishLoading(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AssetResourceLoadingRequest request(
            url("dva-stream://cached-video/1"), false,
            AssetResourceLoadingRequest::DataRequest{.requestedOffset = 0, .requestedLength = kClipBytes});
        EndingOnFirstReadCache cache([&] { testCase.end(request); });

        auto served = DVAServeReadFromCache(request, cache);

        ASSERT_FALSE(served.isError()) << served.error().localizedDescription();
        EXPECT_EQ(served.value(), AssetResourceServing::Finished);
        EXPECT_EQ(cache.reads(), 1);
        EXPECT_FALSE(request.takesData());
    }
}

// A request that stays open is served to the end of its range in pieces of at most a mebibyte.
TEST(DVACachedReadServingTest, AnOpenRequestIsServedItsWholeRangeInPieces)
{
    AssetResourceLoadingRequest request(
        url("dva-stream://cached-video/1"), true,
        AssetResourceLoadingRequest::DataRequest{.requestedOffset = 10,
                                                 .requestedLength = 2 * kDVAServedChunkBytes});
    EndingOnFirstReadCache cache([] {});

    auto served = DVAServeReadFromCache(request, cache);

    ASSERT_FALSE(served.isError());
    EXPECT_EQ(served.value(), AssetResourceServing::Finished);
    EXPECT_EQ(cache.reads(), 2);
    auto answer = request.takeAnswer();
    EXPECT_EQ(static_cast<std::int64_t>(answer.data.size()), 2 * kDVAServedChunkBytes);
    ASSERT_TRUE(answer.contentInformation);
    EXPECT_EQ(answer.contentInformation->contentLength, kClipBytes);
    EXPECT_EQ(answer.contentInformation->contentType, "video/mp4");
}

} // namespace
} // namespace ads
