#include "ads/foundation/DVAAdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Every library builds its addresses on the one checked base: trailing slashes go, so no address
// gets a double slash, and a server the SDK may not trust is refused before anyone uses it.
TEST(DVAAdServerTest, TheBaseIsCheckedOnceAndPathsFollowIt)
{
    struct Case {
        const char* option;
        const char* csi; // null when the server is refused
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/csi"},
        {"https://ads.example.test//", "https://ads.example.test/csi"},
        {"http://[::1]:9/", "http://[::1]:9/csi"},
        {"http://ads.example.test", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"", nullptr},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.option);
        auto server = DVAAdServer::parse(testCase.option);
        if (!testCase.csi) {
            EXPECT_TRUE(server.isError());
            continue;
        }
        ASSERT_FALSE(server.isError());
        auto csi = server->URLForPath("/csi");
        ASSERT_FALSE(csi.isError());
        EXPECT_EQ(csi->absoluteString(), testCase.csi);
    }
}

} // namespace
} // namespace ads
