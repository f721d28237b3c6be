/*
 * Checks the bad-ad report against a local ad server whose sink path replaces the report URL
 * setting; the server is reached over loopback http, which the report allows. receivedReport waits
 * for the single request, checks that it is a JSON POST carrying no Cookie header, and parses its
 * body.
 */
#include "ads/display/DVABadAdReport.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVABadAdReportTest : public testing::Test {
protected:
    DVABadAdReportTest()
    {
        // A start failure is recorded, yet value() is still read afterwards.
        auto started = adserver::AdServer::start({});
        EXPECT_FALSE(started.isError());
        m_server = std::move(started.value());
        m_settings.set("bad_ad_report_path", m_server->url("/sink/reportAd"));
    }
    // The body of the one report the server received.
    std::optional<platform::Value> receivedReport()
    {
        // The request is sent asynchronously, so this spins the run loop until it arrives; if
        // spinUntil gives up, there is no report.
        if (!platform::spinUntil([&] { return !m_server->requestsForPath("/sink/reportAd").empty(); }))
            return std::nullopt;
        auto requests = m_server->requestsForPath("/sink/reportAd");
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().method, "POST");
        EXPECT_EQ(requests.front().header("Content-Type"), "application/json");
        EXPECT_FALSE(requests.front().header("Cookie"));
        auto body = platform::parseJson(requests.front().body);
        return body.isError() ? std::nullopt : std::optional(body.value());
    }

    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
};

TEST_F(DVABadAdReportTest, TheReportCarriesTheDebugTextWithoutCredentialsOrScrubbedHeaders)
{
    m_settings.set("header_to_scrub", platform::Array{"X-Secret"});
    // Set-Cookie, cookie, Authorization and Proxy-Authorization are always dropped, and x-secret
    // is dropped too because the setting names X-Secret, matched regardless of case; the lines
    // that remain are joined with no trailing newline.
    ASSERT_TRUE(DVASendBadAdReport("Server: ads\nSet-Cookie: id=1\nx-secret: s\nAuthorization: Bearer t\n"
                                   "cookie: a=b\nProxy-Authorization: Basic u\nX-Creative: 7"));
    EXPECT_EQ(receivedReport(),
              platform::Value(platform::Dictionary{{"debugHeader", "Server: ads\nX-Creative: 7"}}));
}

TEST_F(DVABadAdReportTest, WithoutADebugTextTheReportSaysNull)
{
    ASSERT_TRUE(DVASendBadAdReport(std::nullopt));
    EXPECT_EQ(receivedReport(), platform::Value(platform::Dictionary{{"debugHeader", nullptr}}));
}

TEST_F(DVABadAdReportTest, ReportsGoOnlyOverHTTPSOrToThisMachine)
{
    // ftp to loopback is still refused, because only http is allowed to reach this machine; an
    // empty setting falls back to the built-in https URL, so that report is sent.
    const std::vector<std::pair<std::string, bool>> destinations = {
        {"https://reports.example/s/reportAd", true},
        {"http://reports.example/s/reportAd", false},
        {"ftp://127.0.0.1/reportAd", false},
        {"file:///tmp/report", false},
        {"not a URL", false},
        {"", true}, // the built-in https endpoint
    };
    for (const auto& [destination, sent] : destinations) {
        m_settings.set("bad_ad_report_path", destination);
        // The destination is streamed into the failure message, so a failing case names itself.
        EXPECT_EQ(DVASendBadAdReport("X-Creative: 7"), sent) << destination;
    }
}

} // namespace
} // namespace ads
