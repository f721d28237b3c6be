/*
 * Exercises the loopback ad server end to end: fixture parsing, files served with their sidecar
 * fixtures, request recording, byte ranges, clock-driven delays and throttling, redirects, hangs,
 * drops, cut bodies, https with a test certificate, counting sinks, and the two command-line
 * programs. Most tests write files into a per-process temporary folder, start a server on it
 * through AdServerTest and load URLs with a platform::URLSession on the main thread the server
 * serves from. Answers that wait on a manual clock are started with startLoad and watched through
 * a shared slot while the test advances time. Wire-level checks use a GLib socket on a thread of
 * its own, and program checks spawn the built binaries.
 */
#include "tools/adserver/AdServer.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace adserver {
namespace {

using namespace std::chrono_literals;
using platform::ErrorOr;
using platform::URLRequest;
using platform::URLResponseAndData;

// Shared scaffolding: a fresh fixture folder per test, one server at a time in m_server, and one
// URLSession for every load; request() needs startServer() to have run first, since it builds URLs
// from the server's port.
class AdServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at once from sharing or
        // deleting each other's fixtures.
        m_folder = std::filesystem::path(testing::TempDir()) / ("adserver-" + std::to_string(::getpid()));
        // Clears anything a crashed earlier run with the same pid left behind, so each test starts
        // from an empty "ads" folder.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "ads");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void writeFixture(const std::string& relativePath, const std::string& contents)
    {
        // Binary mode writes the contents byte for byte, so bodies with non-text bytes reach the
        // server unchanged.
        std::ofstream(m_folder / relativePath, std::ios::binary) << contents;
    }

    AdServer& startServer(AdServerOptions options = {})
    {
        // Tests that pass no folder serve the per-test folder; tests that name one, such as the
        // starter fixtures, keep theirs.
        if (options.fixturesFolder.empty())
            options.fixturesFolder = m_folder;
        auto started = AdServer::start(std::move(options));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; the error's description shows why start failed.
        EXPECT_FALSE(started.isError()) << started.error().debugDescription();
        // The server lives in m_server until the test ends or resets it, so the returned reference
        // stays valid for the whole test.
        m_server = started.releaseValue();
        return *m_server;
    }

    URLRequest request(const std::string& path, std::string method = "GET")
    {
        // Builds an absolute URL on the running server from a path that starts with a slash, e.g.
        // "/ads/banner.html?slot=1".
        URLRequest request(platform::URL::parse(m_server->url(path)).releaseValue());
        request.setHTTPMethod(std::move(method));
        return request;
    }

    ErrorOr<URLResponseAndData> load(URLRequest request)
    {
        // Returns only once the load has finished; tests that must advance the clock while a load
        // is open use startLoad instead.
        return m_session.sendSynchronous(std::move(request));
    }

    static std::string bodyText(const URLResponseAndData& loaded)
    {
        return std::string(loaded.data.begin(), loaded.data.end());
    }

    // Starts a load and answers a way to look at its outcome, for answers that wait on the clock.
    std::shared_ptr<std::optional<ErrorOr<URLResponseAndData>>> startLoad(URLRequest request)
    {
        // Shared so the completion handler can fill it after this function returns; empty until
        // the load ends, then holding either the response or the error.
        auto outcome = std::make_shared<std::optional<ErrorOr<URLResponseAndData>>>();
        // m_task keeps the task alive while it runs; it holds only the latest task, so a later
        // startLoad replaces the earlier one.
        m_task = m_session.dataTask(std::move(request), [outcome](ErrorOr<URLResponseAndData> result) {
            outcome->emplace(std::move(result));
        });
        m_task->resume();
        return outcome;
    }

    std::filesystem::path m_folder;
    platform::URLSession m_session;
    std::unique_ptr<AdServer> m_server;
    std::shared_ptr<platform::URLSessionDataTask> m_task;
};

TEST(FixtureTest, ReadsEveryKeyAndRefusesMistakes)
{
    // Every key a fixture knows, with a value of the right type, so a single parse covers the
    // whole reader.
    auto fixture = Fixture::parse(
        R"({"status": 503, "headers": {"x-zeva-ad-size": "320x50"}, "contentType": "text/plain",
        "body": "busy", "delayMs": 250, "throttleBytesPerSecond": 1000, "chunked": true, "redirect": "/elsewhere", "failure": "hang"})");
    ASSERT_FALSE(fixture.isError()) << fixture.error().debugDescription();
    EXPECT_EQ(fixture->status, 503);
    ASSERT_EQ(fixture->headers.size(), 1u);
    EXPECT_EQ(fixture->headers[0].second, "320x50");
    EXPECT_EQ(fixture->contentType, "text/plain");
    EXPECT_EQ(fixture->body, "busy");
    EXPECT_EQ(fixture->delay, 250ms);
    EXPECT_EQ(fixture->throttleBytesPerSecond, 1000u);
    EXPECT_TRUE(fixture->chunked);
    EXPECT_EQ(fixture->redirectLocation, "/elsewhere");
    EXPECT_EQ(fixture->failure, FixtureFailure::Hang);
    // A cut failure with its own byte count, parsed on its own because it takes a different
    // failure value than the hang above.
    auto cut = Fixture::parse(R"({"failure": "cut-chunked", "cutAfterBytes": 600})");
    ASSERT_FALSE(cut.isError()) << cut.error().debugDescription();
    EXPECT_EQ(cut->failure, FixtureFailure::CutChunkedBody);
    EXPECT_EQ(cut->cutAfterBytes, 600u);

    // Each string breaks one rule: not an object, a misspelled key, a status of the wrong type,
    // out of range or fractional, a negative or non-numeric delay, a negative cut length, a number
    // where a boolean belongs, a non-string header value, an unknown failure name and unfinished
    // JSON.
    for (auto* broken :
         {"[]", "{\"stauts\": 200}", "{\"status\": \"200\"}", "{\"status\": 42}", "{\"status\": 200.5}",
          "{\"delayMs\": -1}", "{\"delayMs\": true}", "{\"cutAfterBytes\": -600}", "{\"chunked\": 1}",
          "{\"headers\": {\"a\": 1}}", "{\"failure\": \"explode\"}", "{"})
        EXPECT_TRUE(Fixture::parse(broken).isError()) << broken;
}

TEST_F(AdServerTest, ServesFilesWithTheirSidecarsAndRefusesEverythingElse)
{
    // The file gives the body and, by its extension, the content type; the sidecar beside it adds
    // the status and headers.
    writeFixture("ads/banner.html", "<p>banner</p>");
    writeFixture("ads/banner.html.fixture.json",
                 R"({"status": 201, "headers": {"X-Zeva-Ad-Size": "320x50"}})");
    // A sidecar with no file beside it is a route of its own, with the path being the sidecar name
    // minus ".fixture.json".
    writeFixture("ads/only-sidecar.fixture.json",
                 R"({"status": 404, "body": "{\"error\": 1}", "contentType": "application/json"})");
    // A sidecar that fails to parse makes the route answer 500, with a body that names the sidecar
    // file, so a mistyped key cannot pass unnoticed.
    writeFixture("ads/broken.js", "ignored");
    writeFixture("ads/broken.js.fixture.json", R"({"stauts": 200})");
    startServer();

    // The query is not part of the route name, so "?slot=1" still finds banner.html.
    auto banner = load(request("/ads/banner.html?slot=1"));
    ASSERT_FALSE(banner.isError()) << banner.error().debugDescription();
    EXPECT_EQ(banner->response.statusCode(), 201);
    EXPECT_EQ(bodyText(*banner), "<p>banner</p>");
    // The header was written in mixed case and is read back in lower case, which works because
    // header lookups ignore case.
    EXPECT_EQ(banner->response.valueForHTTPHeaderField("x-zeva-ad-size"), "320x50");
    EXPECT_EQ(banner->response.mimeType(), "text/html");

    auto sidecarOnly = load(request("/ads/only-sidecar"));
    ASSERT_FALSE(sidecarOnly.isError());
    EXPECT_EQ(sidecarOnly->response.statusCode(), 404);
    EXPECT_EQ(bodyText(*sidecarOnly), "{\"error\": 1}");
    EXPECT_EQ(sidecarOnly->response.mimeType(), "application/json");

    auto broken = load(request("/ads/broken.js"));
    ASSERT_FALSE(broken.isError());
    EXPECT_EQ(broken->response.statusCode(), 500);
    EXPECT_NE(bodyText(*broken).find("broken.js.fixture.json"), std::string::npos) << bodyText(*broken);

    // Names that would leave the folder, folders and unknown names are all plain 404s.
    for (auto* path : {"/ads/%2e%2e/%2e%2e/etc/passwd", "/ads", "/ads/missing.html", "/"}) {
        // Encoded ".." steps, a folder, an unknown name and the root all get a plain 404 rather
        // than an error or a file from outside the folder.
        auto refused = load(request(path));
        ASSERT_FALSE(refused.isError()) << path;
        EXPECT_EQ(refused->response.statusCode(), 404) << path;
    }
}

TEST_F(AdServerTest, RecordsEveryRequestInMemoryAndAsJsonLines)
{
    auto log = m_folder / "requests.log";
    // A log file is asked for here so that the JSON lines can be checked against what was kept in
    // memory.
    startServer({.logFile = log});
    auto post = request("/ads/report?event=click", "POST");
    // Value first, then field name: this call sets the header "X-Report" to "yes".
    post.setValueForHTTPHeaderField("yes", "X-Report");
    // The 0xff byte is not valid UTF-8, so the log cannot hold this body as text and writes it as
    // base64 instead.
    post.setHTTPBody(platform::Data{'h', 'i', 0xff});
    ASSERT_FALSE(load(post).isError());
    ASSERT_FALSE(load(request("/ads/other")).isError());

    // The second request has no route and gets a 404, yet both are recorded, because every request
    // is recorded before it is answered.
    ASSERT_EQ(m_server->requests().size(), 2u);
    const auto& recorded = m_server->requests()[0];
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/ads/report");
    EXPECT_EQ(recorded.query, "event=click");
    EXPECT_EQ(recorded.url, m_server->url("/ads/report?event=click"));
    EXPECT_EQ(recorded.header("x-report"), "yes");
    EXPECT_EQ(recorded.body, "hi\xff");
    // No manual clock is in use here, so the recorded time comes from the real clock and only has
    // to land within a minute of now.
    EXPECT_NEAR(recorded.time, platform::Clock::current().wallTimeSeconds(), 60);
    EXPECT_EQ(m_server->requestsForPath("/ads/other").size(), 1u);

    auto text = platform::readFile(log);
    ASSERT_FALSE(text.isError());
    std::vector<platform::Value> lines;
    std::istringstream stream(*text);
    // Each line must parse as a JSON value by itself, which checks the one-object-per-line format.
    for (std::string line; std::getline(stream, line);) {
        auto parsed = platform::parseJson(line);
        ASSERT_FALSE(parsed.isError()) << line;
        lines.push_back(parsed.releaseValue());
    }
    ASSERT_EQ(lines.size(), 2u);
    auto& first = *lines[0].asDictionary();
    EXPECT_EQ(first.valueForKey("method").stringValue(), "POST");
    EXPECT_EQ(first.valueForKey("url").stringValue(), recorded.url);
    // The base64 form of the three body bytes 'h', 'i', 0xff.
    EXPECT_EQ(first.valueForKey("bodyBase64").stringValue(), "aGn/");
    EXPECT_EQ(first.valueForKey("headers").asDictionary()->valueForKey("X-Report").stringValue(), "yes");
    // A request without a body logs an empty "body" string rather than leaving the key out.
    EXPECT_EQ(lines[1].asDictionary()->valueForKey("body").stringValue(), "");
}

TEST_F(AdServerTest, AnswersSingleByteRanges)
{
    // Ten bytes, so every range can be checked against offsets 0 to 9 and a total of 10.
    writeFixture("clip.mp4", "0123456789");
    startServer();
    struct Case {
        const char* range;
        int status;
        const char* body;
        const char* contentRange;
    };
    for (auto& [range, status, body, contentRange] : std::initializer_list<Case>{
             {nullptr, 200, "0123456789", nullptr},
             {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
             {"bytes=7-", 206, "789", "bytes 7-9/10"},
             {"bytes=-2", 206, "89", "bytes 8-9/10"},
             {"bytes=8-100", 206, "89", "bytes 8-9/10"},
             {"bytes=10-", 416, "", "bytes */10"},
         }) {
        auto ranged = request("/clip.mp4");
        if (range)
            ranged.setValueForHTTPHeaderField(range, "Range");
        auto loaded = load(ranged);
        ASSERT_FALSE(loaded.isError()) << (range ? range : "whole");
        EXPECT_EQ(loaded->response.statusCode(), status) << (range ? range : "whole");
        EXPECT_EQ(bodyText(*loaded), body) << (range ? range : "whole");
        // The header is compared as an optional, so the 200 case also checks that a whole-file
        // answer carries no Content-Range.
        EXPECT_EQ(loaded->response.valueForHTTPHeaderField("Content-Range"),
                  contentRange ? std::optional<std::string>(contentRange) : std::nullopt);
    }
}

TEST_F(AdServerTest, DelaysAndThrottlesFollowTheClock)
{
    // With the manual clock, delays and throttling only move when this test calls advance, so real
    // time spent spinning cannot finish them.
    platform::ScopedManualClock clock;
    startServer();
    Fixture delayed;
    delayed.body = "late";
    delayed.delay = 250ms;
    m_server->addFixture("/delayed", delayed);
    Fixture throttled;
    throttled.body = std::string(30, 'x');
    throttled.throttleBytesPerSecond = 100;
    m_server->addFixture("/throttled", throttled);

    auto late = startLoad(request("/delayed"));
    // Waits until the server has read the request, so that the delay has begun before the clock is
    // moved.
    ASSERT_TRUE(platform::spinUntil([&] { return m_server->requests().size() == 1; }));
    // Lets the main loop run for a while; the delay has not elapsed on the manual clock, so
    // nothing may arrive yet.
    platform::spinFor(20ms);
    EXPECT_FALSE(late->has_value());
    // 249 ms is one millisecond short of the 250 ms delay, so the answer must still be held back.
    clock.advance(249ms);
    platform::spinFor(20ms);
    EXPECT_FALSE(late->has_value());
    // This brings the total to exactly 250 ms, which releases the answer.
    clock.advance(1ms);
    ASSERT_TRUE(platform::spinUntil([&] { return late->has_value(); }));
    ASSERT_FALSE((*late)->isError());
    EXPECT_EQ(bodyText((*late)->value()), "late");

    // 100 bytes a second go out as 10 bytes every 100 ms: 30 bytes need three steps.
    auto slow = startLoad(request("/throttled"));
    // The throttled request is the second one recorded, after the delayed one.
    ASSERT_TRUE(platform::spinUntil([&] { return m_server->requests().size() == 2; }));
    // After 100 ms and 200 ms only 10 and then 20 of the 30 bytes have gone out, so the load must
    // still be open.
    for (int step = 0; step < 2; ++step) {
        clock.advance(100ms);
        platform::spinFor(20ms);
        EXPECT_FALSE(slow->has_value()) << "step " << step;
    }
    // The third step sends the last 10 bytes and ends the answer.
    clock.advance(100ms);
    ASSERT_TRUE(platform::spinUntil([&] { return slow->has_value(); }));
    ASSERT_FALSE((*slow)->isError());
    EXPECT_EQ(bodyText((*slow)->value()), std::string(30, 'x'));
}

TEST_F(AdServerTest, RedirectsHangsAndDropsPerFixture)
{
    writeFixture("ads/banner.html", "banner");
    startServer();
    Fixture redirect;
    // A bare path; the test below expects the client to land on the server's full URL for it.
    redirect.redirectLocation = "/ads/banner.html";
    m_server->addFixture("/ads/go", redirect);
    Fixture hang;
    hang.failure = FixtureFailure::Hang;
    m_server->addFixture("/ads/hang", hang);
    Fixture drop;
    drop.failure = FixtureFailure::CloseConnection;
    m_server->addFixture("/ads/drop", drop);

    // The session follows the redirect, so the response it reports belongs to the final URL.
    auto followed = load(request("/ads/go"));
    ASSERT_FALSE(followed.isError());
    EXPECT_EQ(followed->response.url().absoluteString(), m_server->url("/ads/banner.html"));
    EXPECT_EQ(bodyText(*followed), "banner");

    auto dropped = load(request("/ads/drop"));
    // The drop fixture closes the connection without any answer, so the client gets an error
    // rather than a status code.
    EXPECT_TRUE(dropped.isError());

    auto never = startLoad(request("/ads/hang"));
    // Waits until the hanging request has reached the server; spinFor below then shows that it
    // stays open.
    ASSERT_TRUE(platform::spinUntil([&] { return !m_server->requestsForPath("/ads/hang").empty(); }));
    platform::spinFor(30ms);
    EXPECT_FALSE(never->has_value());
    // The server goes away with the request still open; the client then sees the connection end.
    m_server.reset();
    ASSERT_TRUE(platform::spinUntil([&] { return never->has_value(); }));
    EXPECT_TRUE((*never)->isError());
}

// What goes over the wire, read by a plain socket on a thread of its own while the main loop serves: the
// header announces the whole body, a part of it follows, then the connection ends cleanly.
TEST_F(AdServerTest, CutBodiesEndWithTheConnection)
{
    startServer();
    Fixture cut;
    cut.body = std::string(1000, 'a');
    cut.failure = FixtureFailure::CutBody;
    cut.cutAfterBytes = 600;
    m_server->addFixture("/ads/cut.html", cut);
    Fixture cutChunked = cut;
    cutChunked.failure = FixtureFailure::CutChunkedBody;
    cutChunked.cutAfterBytes.reset();
    m_server->addFixture("/ads/cut-chunked.html", cutChunked);

    // Reads one raw HTTP/1.1 exchange to its end, for answers a URL session would reject before
    // the test could see their bytes.
    auto readWhole = [port = m_server->port()](const std::string& path) {
        std::string received;
        std::atomic<bool> done{false};
        // The socket must be read on a thread of its own, since the main thread has to keep
        // spinning for the server to answer at all.
        std::thread reader([&] {
            GSocketClient* client = g_socket_client_new();
            GSocketConnection* connection =
                g_socket_client_connect_to_host(client, "127.0.0.1", port, nullptr, nullptr);
            if (connection) {
                std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                auto* stream = G_IO_STREAM(connection);
                g_output_stream_write_all(g_io_stream_get_output_stream(stream), request.data(),
                                          request.size(), nullptr, nullptr, nullptr);
                char buffer[4096];
                gssize read;
                // Reads until the server closes the connection: a cut answer ends only with the
                // connection, never with a complete body.
                while ((read = g_input_stream_read(g_io_stream_get_input_stream(stream), buffer,
                                                   sizeof buffer, nullptr, nullptr)) > 0)
                    received.append(buffer, static_cast<std::size_t>(read));
                g_object_unref(connection);
            }
            g_object_unref(client);
            done = true;
        });
        // Keeps the main loop running, so the server can serve, until the reader has seen the
        // connection end; only then is it joined.
        EXPECT_TRUE(platform::spinUntil([&] { return done.load(); }));
        reader.join();
        return received;
    };

    auto plain = readWhole("/ads/cut.html");
    auto headerEnd = plain.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << plain;
    EXPECT_TRUE(plain.starts_with("HTTP/1.1 200 OK\r\n")) << plain;
    // The header announces all 1000 bytes, while only the first 600 follow.
    EXPECT_NE(plain.find("Content-Length: 1000\r\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << plain;
    EXPECT_EQ(plain.substr(headerEnd + 4), std::string(600, 'a'));

    auto chunked = readWhole("/ads/cut-chunked.html");
    headerEnd = chunked.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << chunked;
    EXPECT_NE(chunked.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << chunked;
    // With no cut length set, one chunk of 500 bytes arrives ("1f4" is 500 in hexadecimal), half
    // the 1000-byte body, and then the connection closes without the zero-length last chunk.
    EXPECT_EQ(chunked.substr(headerEnd + 4), "1f4\r\n" + std::string(500, 'a') + "\r\n");
}

TEST_F(AdServerTest, HttpsIsTrustedOnlyByTheTestThatMadeTheCertificate)
{
    auto certificate = TestCertificate::generate();
    ASSERT_FALSE(certificate.isError()) << certificate.error().debugDescription();
    writeFixture("ads/banner.html", "secure banner");
    // With a certificate the server speaks https only, as the check on the base URL below shows.
    startServer({.certificate = *certificate});
    ASSERT_TRUE(m_server->baseURL().starts_with("https://127.0.0.1:"));

    // The test session has no reason to trust a certificate this test just generated, so the load
    // fails as untrusted.
    auto refused = load(request("/ads/banner.html"));
    ASSERT_TRUE(refused.isError());
    EXPECT_TRUE(platform::isURLError(refused.error(), platform::URLErrorCode::ServerCertificateUntrusted))
        << refused.error().debugDescription();

    GTlsCertificate* trusted =
        g_tls_certificate_new_from_pem(certificate->certificatePEM.c_str(), -1, nullptr);
    ASSERT_NE(trusted, nullptr);
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", m_server->url("/ads/banner.html").c_str());
    // Trusts exactly the certificate this test generated and nothing else, by comparing the
    // presented one with it.
    g_signal_connect(message, "accept-certificate",
                     G_CALLBACK(+[](SoupMessage*, GTlsCertificate* presented, GTlsCertificateFlags,
                                    gpointer expected) -> gboolean {
                         return g_tls_certificate_is_same(presented, static_cast<GTlsCertificate*>(expected));
                     }),
                     trusted);
    // Asynchronous, since the server answers from this same main loop.
    GBytes* body = nullptr;
    // The callback stores the body, which stays null until the answer has arrived.
    soup_session_send_and_read_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer read) {
            *static_cast<GBytes**>(read) =
                soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
        },
        &body);
    // Spinning the main loop lets the server answer while the client waits for the body.
    ASSERT_TRUE(platform::spinUntil([&] { return body != nullptr; }));
    EXPECT_EQ(soup_message_get_status(message), SOUP_STATUS_OK);
    gsize length = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(body, &length));
    EXPECT_EQ(std::string(data, length), "secure banner");
    g_bytes_unref(body);
    g_object_unref(message);
    g_object_unref(session);
    g_object_unref(trusted);
}

TEST_F(AdServerTest, StarterFixturesDescribeRealisticAds)
{
    // The fixture folder shipped with the server, whose path is set at build time.
    startServer({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    auto banner = load(request("/ads/banner.html"));
    ASSERT_FALSE(banner.isError());
    EXPECT_EQ(banner->response.statusCode(), 200);
    EXPECT_EQ(banner->response.valueForHTTPHeaderField("x-zeva-ad-size"), "320x50");

    auto mediation = load(request("/ads/mediation.json"));
    ASSERT_FALSE(mediation.isError());
    // Compared by prefix, since the content type may carry a charset after the media type.
    EXPECT_TRUE(mediation->response.valueForHTTPHeaderField("Content-Type")->starts_with("application/json"));
    EXPECT_EQ(mediation->response.valueForHTTPHeaderField("x-zeva-mediation"), "true");
    auto document = platform::parseJson(bodyText(*mediation));
    ASSERT_FALSE(document.isError());
    EXPECT_TRUE(document->asDictionary()->valueForKey("ad_networks").isArray());

    auto interstitial = load(request("/ads/interstitial.html"));
    ASSERT_FALSE(interstitial.isError());
    EXPECT_EQ(interstitial->response.statusCode(), 200);
}

TEST_F(AdServerTest, SinksCountTheirHitsPerURLAndFixturesNameTheServerItself)
{
    startServer({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    auto banner = load(request("/ads/banner.html"));
    ASSERT_FALSE(banner.isError());
    // The banner's tracking header is written with "{{base}}" and comes back naming this server on
    // its current port.
    auto impression = banner->response.valueForHTTPHeaderField("x-zeva-tracking-urls");
    EXPECT_EQ(impression, m_server->url("/sink/impression?creative=banner"));

    // The impression URL is hit twice, to show that counts add up per URL; "/csi" and a deeper
    // /sink/ path are sinks too.
    for (const char* path : {"/sink/impression?creative=banner", "/sink/impression?creative=banner",
                             "/sink/click?creative=banner", "/csi", "/sink/anything/else"}) {
        SCOPED_TRACE(path);
        auto hit = load(request(path));
        ASSERT_FALSE(hit.isError());
        EXPECT_EQ(hit->response.statusCode(), 204);
    }
    EXPECT_EQ(m_server->sinkHits("/sink/impression?creative=banner"), 2u);
    EXPECT_EQ(m_server->sinkHits("/sink/click?creative=banner"), 1u);
    EXPECT_EQ(m_server->sinkHits("/csi"), 1u);
    // Hits are counted per path and query.
    EXPECT_EQ(m_server->sinkHits("/sink/impression"), 0u);

    auto counts = load(request("/sink-counts"));
    ASSERT_FALSE(counts.isError());
    // The answer of /sink-counts has to hold the same counts as sinkHits: each path and query
    // once, with its number of hits.
    EXPECT_EQ(platform::parseJson(bodyText(*counts)).value(),
              platform::Value(platform::Dictionary{{"/csi", 1},
                                                   {"/sink/anything/else", 1},
                                                   {"/sink/click?creative=banner", 1},
                                                   {"/sink/impression?creative=banner", 2}}));

    // Text bodies and redirects name the server too; binary bodies are served untouched.
    auto mediation = load(request("/ads/mediation.json"));
    ASSERT_FALSE(mediation.isError());
    EXPECT_NE(bodyText(*mediation).find(m_server->url("/sink/impression?creative=mediated")),
              std::string::npos);
    auto redirected = load(request("/ads/redirect"));
    ASSERT_FALSE(redirected.isError());
    EXPECT_EQ(redirected->response.url().absoluteString(), m_server->url("/ads/banner.html"));
    // The leading 0xff byte makes this body binary, so its "{{base}}" must come back unreplaced.
    std::string binary = "\xff{{base}}";
    m_server->addFixture("/binary", Fixture{.body = binary});
    auto untouched = load(request("/binary"));
    ASSERT_FALSE(untouched.isError());
    EXPECT_EQ(bodyText(*untouched), binary);
}

// The program as ./run starts it: it announces its port through the port file, serves, and on SIGTERM
// exits with 0 and takes the port file away.
TEST_F(AdServerTest, ProgramWritesItsPortAndStopsOnTerminate)
{
    // The program writes its port to this file once it is listening; the test learns the port from
    // the file alone.
    auto portFile = m_folder / "adserver.port";
    writeFixture("ads/banner.html", "from the program");
    std::string folder = m_folder.string();
    std::string port = portFile.string();
    const char* arguments[] = {TPC_ADSERVER_PROGRAM, "--fixtures", folder.c_str(),
                               "--port-file",        port.c_str(), nullptr};
    GPid child = 0;
    GError* error = nullptr;
    // The child is not reaped by GLib, so that waitpid below can collect its exit status.
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(arguments), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                              nullptr, nullptr, &child, &error))
        << (error ? error->message : "");
    // Waits up to ten seconds for the file, which only appears once the server is listening.
    ASSERT_TRUE(platform::spinUntil([&] { return std::filesystem::exists(portFile); }, 10s));

    auto text = platform::readFile(portFile);
    ASSERT_FALSE(text.isError());
    // The file's text is trimmed before use, so the port can be read whatever whitespace ends the
    // file.
    URLRequest banner(platform::URL::parse("http://127.0.0.1:" + platform::trim(*text) + "/ads/banner.html")
                          .releaseValue());
    auto loaded = load(banner);
    ASSERT_FALSE(loaded.isError()) << loaded.error().debugDescription();
    EXPECT_EQ(bodyText(*loaded), "from the program");

    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Required with G_SPAWN_DO_NOT_REAP_CHILD once the child has been collected.
    g_spawn_close_pid(child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A clean exit removes the port file, so no stale port is left for a later run to read.
    EXPECT_FALSE(std::filesystem::exists(portFile));
}

// With --preferred-port the program keeps one address from run to run, and takes a free port when
// that one is busy.
TEST_F(AdServerTest, ProgramListensOnItsPreferredPortWhenFreeAndElsewhereWhenNot)
{
    // A port that was free a moment ago, then one held by a server of this test.
    std::uint16_t busyPort = startServer().port();
    // Starting and then destroying a server leaves a port that was free a moment ago.
    std::uint16_t freePort = 0;
    {
        auto released = AdServer::start({});
        ASSERT_FALSE(released.isError());
        freePort = (*released)->port();
    }
    struct Case {
        std::uint16_t preferred;
        bool expectPreferred;
    };
    // A free preferred port must be used as it is; a busy one must be replaced by another port.
    for (const auto& testCase : {Case{freePort, true}, Case{busyPort, false}}) {
        // Every run shares one port file path; waiting for each child to exit, which removes the
        // file, keeps the next run from reading the old file.
        auto portFile = m_folder / "adserver.port";
        std::string port = portFile.string();
        std::string preferred = std::to_string(testCase.preferred);
        const char* arguments[] = {TPC_ADSERVER_PROGRAM, "--preferred-port", preferred.c_str(),
                                   "--port-file",        port.c_str(),       nullptr};
        GPid child = 0;
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(arguments), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                  nullptr, nullptr, &child, nullptr));
        ASSERT_TRUE(platform::spinUntil([&] { return std::filesystem::exists(portFile); }, 10s));
        auto text = platform::readFile(portFile);
        ASSERT_FALSE(text.isError());
        // Only the comparison with the preferred port is checked, since the free port chosen for
        // the busy case cannot be known beforehand.
        EXPECT_EQ(platform::trim(*text) == preferred, testCase.expectPreferred) << *text;
        // Whichever port is taken, the file must name the real port, never the zero that asks the
        // system to choose.
        EXPECT_NE(platform::trim(*text), "0");
        ::kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        g_spawn_close_pid(child);
    }
}

// The clip maker takes one file name: an option it does not know is refused with its usage, and is
// never taken for the name of the clip to write.
TEST_F(AdServerTest, TheClipMakerRefusesOptionsWithItsUsageAndWritesNoFile)
{
    struct Case {
        const char* argument;
        int status;
        bool usageOnStandardOutput;
    };
    for (const auto& testCase :
         {Case{"--help", 0, true}, Case{"-h", 0, true}, Case{"--size", 2, false}, Case{"-x", 2, false}}) {
        SCOPED_TRACE(testCase.argument);
        std::string folder = m_folder.string();
        const char* arguments[] = {TPC_MAKE_VIDEO_CLIP_PROGRAM, testCase.argument, nullptr};
        char* output = nullptr;
        char* errors = nullptr;
        int waitStatus = 0;
        // Runs with the test folder as its working directory, so a clip wrongly named after the
        // option would appear there.
        ASSERT_TRUE(g_spawn_sync(folder.c_str(), const_cast<char**>(arguments), nullptr, G_SPAWN_DEFAULT,
                                 nullptr, nullptr, &output, &errors, &waitStatus, nullptr));
        std::string outputText = output ? output : "";
        std::string errorText = errors ? errors : "";
        g_free(output);
        g_free(errors);
        ASSERT_TRUE(WIFEXITED(waitStatus));
        EXPECT_EQ(WEXITSTATUS(waitStatus), testCase.status);
        const std::string& usage = testCase.usageOnStandardOutput ? outputText : errorText;
        EXPECT_NE(usage.find("usage: tpc-make-video-clip OUTPUT"), std::string::npos) << usage;
        // A file named after the option would mean the option was taken for the clip's output
        // name.
        EXPECT_FALSE(std::filesystem::exists(m_folder / testCase.argument))
            << "no clip named after the option";
    }
}

} // namespace
} // namespace adserver
