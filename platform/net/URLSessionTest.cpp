/*
 * Runs URLSession data tasks end to end against a loopback test server. The tests cover statuses,
 * headers, uploads, redirects, delegate callbacks, idle timeouts, size limits, cut bodies,
 * cancellation, synchronous sends, completion queues, cookies, TLS refusal and requests that fail
 * before sending. Each test gets a fresh fixture holding one server and one session; its helpers
 * build requests from server paths and run a task by spinning the main loop until the completion
 * handler fires. Timing tests install a ScopedManualClock, so timeouts fire only when the clock is
 * advanced. drainMainLoop lets already-queued work run before a test asserts that something did
 * not happen.
 */
#include "platform/net/URLSession.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/net/NetworkEngine.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TestLoopbackServer.h"
#include "platform/net/URLError.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

using platform::values_for_testing::text;

// Copies the characters of text into a Data byte for byte, for use as a request body.
Data bytes(std::string_view text)
{
    return Data(text.begin(), text.end());
}

class URLSessionTest : public testing::Test {
protected:
    URLRequest request(const std::string& path) const
    {
        // The parse result is released unchecked, so path must form a URL the parser accepts on
        // this server.
        return URLRequest(URL::parse(m_server.url(path)).releaseValue());
    }

    // Runs one task on the main loop and answers its outcome; a watchdog turns a missing answer into a
    // failure.
    ErrorOr<URLResponseAndData> load(URLRequest request,
                                     std::shared_ptr<URLSessionTaskDelegate> delegate = nullptr)
    {
        // Filled by the completion handler through a by-reference capture; spinUntil below polls
        // it.
        std::optional<ErrorOr<URLResponseAndData>> outcome;
        auto task = m_session.dataTask(std::move(request), [&](ErrorOr<URLResponseAndData> result) {
            outcome.emplace(std::move(result));
        });
        // A null delegate is passed through unchanged when the caller gives none.
        task->setDelegate(delegate);
        task->resume();
        // spinUntil runs the main loop until the predicate holds and answers false if it gives up,
        // which becomes this helper's own error.
        if (!spinUntil([&] { return outcome.has_value(); }))
            return Error("test", 0, "the task never completed");
        return std::move(*outcome);
    }

    // ASSERT_TRUE here returns only from this helper, so the calling test keeps running after a
    // failed assertion.
    static void expectURLError(const ErrorOr<URLResponseAndData>& outcome, URLErrorCode code)
    {
        // The streamed status is evaluated only when the assertion fails, that is when the outcome
        // holds a response.
        ASSERT_TRUE(outcome.isError()) << "status " << outcome->response.statusCode();
        EXPECT_EQ(outcome.error().domain(), URLErrorDomain);
        // The enum is cast because code() answers a 64-bit integer; the debug description is
        // printed on mismatch.
        EXPECT_EQ(outcome.error().code(), static_cast<std::int64_t>(code))
            << outcome.error().debugDescription();
    }

    // Declared before the session, so the session is destroyed first and the server outlives any
    // task it serves.
    TestLoopbackServer m_server;
    URLSession m_session;
};

// The first request may come while the launch's warm-up is still loading libsoup, seconds on a busy
// machine: the network thread waits for it, never the main thread, which starts the task and goes on.
TEST_F(URLSessionTest, AFirstTaskLeavesLoadingLibsoupToTheNetworkThread)
{
    // loadedNetworkEngine is only null before any load in this process, so the check means nothing
    // if another test ran first.
    if (loadedNetworkEngine())
        GTEST_SKIP() << "an earlier test in this process loaded libsoup";
    std::promise<void> release;
    // Blocks the network thread until release is set, so whatever the task queues there cannot run
    // yet; share() gives the captured future a copyable handle.
    NetworkThread::shared().post([held = release.get_future().share()] { held.wait(); });
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(request("/status/200"), [&](ErrorOr<URLResponseAndData> result) {
        outcome.emplace(std::move(result));
    });
    task->resume();
    // resume has returned while the network thread is still blocked, so a non-null engine here
    // could only have been loaded by the main thread.
    EXPECT_EQ(loadedNetworkEngine(), nullptr) << "the main thread loaded libsoup";
    // Unblocks the network thread, which can then load libsoup and run the task.
    release.set_value();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->isError()) << outcome->error().debugDescription();
    EXPECT_EQ((*outcome)->response.statusCode(), 200);
}

TEST_F(URLSessionTest, HTTPErrorStatusesAreResponsesNotErrors)
{
    // Error statuses such as 404, 500 and 503 must come back as successful outcomes that carry the
    // status.
    for (int status : {200, 201, 404, 500, 503}) {
        auto outcome = load(request("/status/" + std::to_string(status)));
        ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
        EXPECT_EQ(outcome->response.statusCode(), status);
        // The /status route answers the text "status N" for status N.
        EXPECT_EQ(text(outcome->data), "status " + std::to_string(status));
        EXPECT_EQ(outcome->response.url().absoluteString(),
                  m_server.url("/status/" + std::to_string(status)));
    }
}

TEST_F(URLSessionTest, SendsHeaderFieldsAndReadsTheResponseDescription)
{
    auto echo = request("/echo");
    // The value comes first and the field name second.
    echo.setValueForHTTPHeaderField("hello there", "X-Test-Header");
    auto echoed = load(echo);
    ASSERT_FALSE(echoed.isError()) << echoed.error().debugDescription();
    // The header was sent as X-Test-Header and is read back as x-test-header, so lookups must
    // ignore case; /echo also reports the method in X-Method.
    EXPECT_EQ(echoed->response.valueForHTTPHeaderField("x-test-header"), "hello there");
    EXPECT_EQ(echoed->response.valueForHTTPHeaderField("X-METHOD"), "GET");

    auto typed = load(request("/typed"));
    ASSERT_FALSE(typed.isError()) << typed.error().debugDescription();
    EXPECT_EQ(typed->response.mimeType(), "text/html");
    EXPECT_EQ(typed->response.textEncodingName(), "ISO-8859-1");
    // 5 is the length of the "hello" body that /typed announces.
    EXPECT_EQ(typed->response.expectedContentLength(), 5);
    EXPECT_EQ(typed->response.valueForHTTPHeaderField("x-custom-field"), "present");
    EXPECT_EQ(text(typed->data), "hello");
}

TEST_F(URLSessionTest, UploadsTheBodyByteForByte)
{
    // Binary, with NULs, and larger than what a load reads ahead of its client, so the reading waits for the
    // client and goes on; the caller's wrong Content-Length must not truncate it.
    Data body;
    // Cycling 0 to 250 puts a NUL byte at every multiple of 251, for example at index 251.
    for (int index = 0; index < 1'000'000; ++index)
        body.push_back(static_cast<std::uint8_t>(index % 251));
    auto upload = request("/echo");
    upload.setHTTPMethod("POST");
    upload.setHTTPBody(body);
    // A Content-Length of 4 that contradicts the million-byte body; the whole body must still
    // arrive.
    upload.setValueForHTTPHeaderField("4", "Content-Length");
    upload.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");

    auto outcome = load(upload);
    ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
    EXPECT_EQ(outcome->response.valueForHTTPHeaderField("X-Method"), "POST");
    // /echo returns the request body, so the whole Data is compared.
    EXPECT_EQ(outcome->data, body);
}

TEST_F(URLSessionTest, FollowsRedirectsUpToTheLimitAndReportsTheFinalURL)
{
    // With N equal to the limit, the chain of N hops ends at /redirect/0, which answers "arrived";
    // if the limit were 5, the server would see 6 paths.
    auto within = load(request("/redirect/" + std::to_string(URLSessionDataTask::maximumRedirects)));
    ASSERT_FALSE(within.isError()) << within.error().debugDescription();
    EXPECT_EQ(text(within->data), "arrived");
    EXPECT_EQ(within->response.url().absoluteString(), m_server.url("/redirect/0"));
    // requestedPaths accumulates across loads, so this count must be checked before the second
    // load below.
    EXPECT_EQ(m_server.requestedPaths().size(),
              static_cast<std::size_t>(URLSessionDataTask::maximumRedirects + 1));

    // One hop past the limit fails the whole load instead of handing back the last redirect.
    auto beyond = load(request("/redirect/" + std::to_string(URLSessionDataTask::maximumRedirects + 1)));
    expectURLError(beyond, URLErrorCode::HTTPTooManyRedirects);
}

TEST_F(URLSessionTest, RedirectsKeepOrDropTheMethodAndBodyByStatus)
{
    struct Case {
        int status;
        const char* method;
        const char* body;
    };
    // 301, 302 and 303 turn the POST into a GET without a body; 307 and 308 resend the method and
    // the body unchanged.
    const Case cases[] = {
        {301, "GET", ""},         {302, "GET", ""},         {303, "GET", ""},
        {307, "POST", "payload"}, {308, "POST", "payload"},
    };
    for (const auto& testCase : cases) {
        auto post = request("/redirect-with/" + std::to_string(testCase.status));
        post.setHTTPMethod("POST");
        post.setHTTPBody(bytes("payload"));
        auto outcome = load(post);
        ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
        // Every redirect lands on /echo, which reflects the method and the body it received.
        EXPECT_EQ(outcome->response.url().absoluteString(), m_server.url("/echo")) << testCase.status;
        EXPECT_EQ(outcome->response.valueForHTTPHeaderField("X-Method"), testCase.method) << testCase.status;
        EXPECT_EQ(text(outcome->data), testCase.body) << testCase.status;
    }
}

TEST_F(URLSessionTest, CredentialsFollowARedirectOnlyWithinTheSameOrigin)
{
    for (auto [host, expected] : {std::pair{"127.0.0.1", "Bearer secret"}, std::pair{"localhost", "none"}}) {
        auto authorized = request(std::string("/redirect-to-host/") + host);
        authorized.setValueForHTTPHeaderField("Bearer secret", "Authorization");
        auto outcome = load(authorized);
        ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
        EXPECT_EQ(outcome->response.url().host(), host);
        EXPECT_EQ(outcome->response.valueForHTTPHeaderField("X-Authorization"), expected) << host;
    }
}

// Logs each callback as a string in the order it arrives, and can stop redirects after a set
// count.
class RecordingDelegate : public URLSessionTaskDelegate {
public:
    std::optional<URLRequest> urlSessionTaskWillPerformHTTPRedirection(URLSessionDataTask&,
                                                                       const HTTPURLResponse& response,
                                                                       URLRequest newRequest) override
    {
        events.push_back("redirect " + std::to_string(response.statusCode()) + " to " +
                         newRequest.url().path());
        // events counts every callback, but redirects all come before the response, so the size
        // equals the number of redirects seen; with followedRedirects at 0, the first redirect
        // gives size 1 > 0 and stops.
        if (static_cast<int>(events.size()) > followedRedirects)
            return std::nullopt;
        return newRequest;
    }
    void urlSessionDataTaskDidReceiveResponse(URLSessionDataTask&, const HTTPURLResponse& response) override
    {
        events.push_back("response " + std::to_string(response.statusCode()));
    }
    void urlSessionDataTaskDidReceiveData(URLSessionDataTask&, std::span<const std::uint8_t> data) override
    {
        // Each chunk is logged as delivered, so the strings reflect how the body was split in
        // transit.
        events.push_back("data " + std::string(data.begin(), data.end()));
    }

    int followedRedirects{100};
    std::vector<std::string> events;
};

TEST_F(URLSessionTest, DelegateHearsEachStepAndMayStopARedirect)
{
    auto following = std::make_shared<RecordingDelegate>();
    // load returns only after completion, so events is complete when compared.
    ASSERT_FALSE(load(request("/redirect/2"), following).isError());
    EXPECT_EQ(following->events,
              (std::vector<std::string>{"redirect 302 to /redirect/1", "redirect 302 to /redirect/0",
                                        "response 200", "data arrived"}));

    auto stopping = std::make_shared<RecordingDelegate>();
    stopping->followedRedirects = 0;
    auto stopped = load(request("/redirect/2"), stopping);
    ASSERT_FALSE(stopped.isError()) << stopped.error().debugDescription();
    // A stopped redirect yields the 302 itself as a successful response at the original URL, and
    // no "response" event is logged.
    EXPECT_EQ(stopped->response.statusCode(), 302);
    EXPECT_EQ(stopped->response.url().absoluteString(), m_server.url("/redirect/2"));
    EXPECT_EQ(stopping->events, (std::vector<std::string>{"redirect 302 to /redirect/1"}));
}

TEST_F(URLSessionTest, TimesOutWhenTheServerStaysSilentOnTheRunLoopClock)
{
    // Installed for the test's scope, so the timeout timer fires only when this clock advances.
    ScopedManualClock clock;
    auto silent = request("/hang");
    silent.setTimeoutInterval(5);
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(
        silent, [&](ErrorOr<URLResponseAndData> result) { outcome.emplace(std::move(result)); });
    task->resume();
    // Waits until the server holds the request, so the load is in flight before time moves.
    ASSERT_TRUE(spinUntil([&] { return m_server.hangingRequestCount() == 1; }));

    // One millisecond short of the 5 s interval; drainMainLoop runs anything due, so a premature
    // timeout would show.
    clock.advance(4999ms);
    drainMainLoop();
    EXPECT_FALSE(outcome.has_value());
    EXPECT_EQ(task->state(), URLSessionDataTask::State::Running);

    // This brings the total to exactly 5000 ms, so the timeout fires at the interval.
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    expectURLError(*outcome, URLErrorCode::TimedOut);
    // The timeout error carries the failing URL in its userInfo.
    EXPECT_EQ(outcome->error().userInfo().valueForKey(URLErrorFailingURLStringKey).stringValue(),
              m_server.url("/hang"));
    EXPECT_EQ(task->state(), URLSessionDataTask::State::Completed);
}

TEST_F(URLSessionTest, TheTimeoutCountsIdleTimeSoArrivingDataKeepsTheLoadAlive)
{
    ScopedManualClock clock;
    auto slow = request("/trickle");
    slow.setTimeoutInterval(5);
    auto delegate = std::make_shared<RecordingDelegate>();
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(
        slow, [&](ErrorOr<URLResponseAndData> result) { outcome.emplace(std::move(result)); });
    task->setDelegate(delegate);
    task->resume();
    // Two events means the response and the first chunk, "first".
    ASSERT_TRUE(spinUntil([&] { return delegate->events.size() == 2; }));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "data first"}));

    // After 4 s of silence a chunk arrives and restarts the idle count; 4 s later, 8 s after the
    // start, nothing may fire yet.
    clock.advance(4s);
    m_server.sendTrickleChunk("second");
    ASSERT_TRUE(spinUntil([&] { return delegate->events.size() == 3; }));
    clock.advance(4s);
    drainMainLoop();
    EXPECT_FALSE(outcome.has_value()) << "timed out although data arrived within the interval";

    // 1 s more makes 5 s since "second" arrived, so the load now times out.
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    expectURLError(*outcome, URLErrorCode::TimedOut);
}

// Refused whether the server announces the size or the bytes just keep coming; at the limit is fine.
TEST_F(URLSessionTest, ABodyLargerThanTheRequestAllowsFailsTheLoad)
{
    // "/status/200" answers the 10 bytes "status 200" with their length announced.
    for (std::uint64_t maximum : {9u, 10u}) {
        SCOPED_TRACE(maximum);
        auto limited = request("/status/200");
        limited.setMaximumResponseSize(maximum);
        auto outcome = load(limited);
        // 9 is below the 10-byte body and fails; 10 equals it and succeeds, so the limit is
        // inclusive.
        if (maximum < 10) {
            expectURLError(outcome, URLErrorCode::DataLengthExceedsMaximum);
            continue;
        }
        ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
        EXPECT_EQ(text(outcome->data), "status 200");
    }

    auto trickle = request("/trickle");
    // "first" is 5 bytes and fits; "second" adds 6 for 11 > 8, so the failure comes while
    // streaming rather than from an announced length.
    trickle.setMaximumResponseSize(8);
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = m_session.dataTask(
        trickle, [&](ErrorOr<URLResponseAndData> result) { outcome.emplace(std::move(result)); });
    task->setDelegate(delegate);
    task->resume();
    ASSERT_TRUE(spinUntil([&] { return delegate->events.size() == 2; }));
    // After "first" alone the task must still be running.
    EXPECT_FALSE(outcome.has_value());
    m_server.sendTrickleChunk("second");
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    expectURLError(*outcome, URLErrorCode::DataLengthExceedsMaximum);
    EXPECT_EQ(outcome->error().userInfo().valueForKey(URLErrorFailingURLStringKey).stringValue(),
              m_server.url("/trickle"));
}

// A server that closes the connection before the body it announced is whole has lost the connection: the
// part that came is never a finished response, whether the length was announced (with or without saying
// the connection would close) or the last chunk never came. Each cut answer comes on a connection kept from
// a whole one, as in a session that has loaded before.
TEST_F(URLSessionTest, ABodyCutShortIsALostConnection)
{
    // A separate AdServer is used because its fixtures can script cut bodies, a Connection: close
    // header or a chunked body that stops early.
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError()) << started.error().debugDescription();
    auto server = started.releaseValue();
    auto url = [&](const std::string& path) {
        return URLRequest(URL::parse(server->url(path)).releaseValue());
    };
    adserver::Fixture whole;
    whole.body = "whole";
    server->addFixture("/ad/whole.html", whole);
    struct Case {
        const char* path;
        adserver::FixtureFailure failure;
        std::size_t cutAfter;
        bool saysItCloses;
    };
    for (auto [path, failure, cutAfter, saysItCloses] : std::initializer_list<Case>{
             {"/ad/cut.html", adserver::FixtureFailure::CutBody, 600, false},
             {"/ad/cut-then-close.html", adserver::FixtureFailure::CutBody, 600, true},
             {"/ad/cut-at-once.html", adserver::FixtureFailure::CutBody, 0, true},
             {"/ad/cut-chunked.html", adserver::FixtureFailure::CutChunkedBody, 600, false},
         }) {
        SCOPED_TRACE(path);
        adserver::Fixture fixture;
        // 12 + 100000 + 14 = 100026 bytes, so a cut after 600 bytes leaves most of the body
        // undelivered.
        fixture.body = "<html><body>" + std::string(100'000, 'x') + "</body></html>";
        fixture.failure = failure;
        fixture.cutAfterBytes = cutAfter;
        if (saysItCloses)
            fixture.headers.emplace_back("Connection", "close");
        server->addFixture(path, fixture);
        ASSERT_FALSE(load(url("/ad/whole.html")).isError());
        // Every case, including a cut after 0 bytes, must report a lost connection rather than a
        // partial success.
        expectURLError(load(url(path)), URLErrorCode::NetworkConnectionLost);
    }
}

// The other side: a chunked body that ends with its last chunk is whole, and the connection it came on
// serves the next load.
TEST_F(URLSessionTest, AChunkedBodyEndedByItsLastChunkIsWhole)
{
    // This first load opens the connection that /trickle then reuses.
    ASSERT_FALSE(load(request("/status/200")).isError());
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(
        request("/trickle"), [&](ErrorOr<URLResponseAndData> result) { outcome.emplace(std::move(result)); });
    task->resume();
    // The server has seen both requests and holds none as hanging, so the trickle answer is under
    // way before more chunks are sent.
    ASSERT_TRUE(spinUntil(
        [&] { return m_server.hangingRequestCount() == 0 && m_server.requestedPaths().size() == 2; }));
    m_server.sendTrickleChunk("second");
    // Sends the final chunk; without it the load would not finish.
    m_server.endTrickle();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->isError()) << outcome->error().debugDescription();
    // The body is the two chunks joined.
    EXPECT_EQ(text((*outcome)->data), "firstsecond");
    EXPECT_FALSE(load(request("/status/200")).isError());
}

TEST_F(URLSessionTest, AStreamedBodyReachesOnlyTheDelegateAndStillCountsTowardsTheMaximum)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(request("/status/200"), [&](ErrorOr<URLResponseAndData> result) {
        outcome.emplace(std::move(result));
    });
    task->setDelegate(delegate);
    // Received bytes still go to the delegate but are not collected into the outcome's data.
    task->setKeepsReceivedData(false);
    task->resume();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->isError()) << outcome->error().debugDescription();
    EXPECT_TRUE((*outcome)->data.empty());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "data status 200"}));

    // "first" and "second" pass 8 bytes together though neither is kept.
    auto trickle = request("/trickle");
    trickle.setMaximumResponseSize(8);
    outcome.reset();
    auto streamed = m_session.dataTask(
        trickle, [&](ErrorOr<URLResponseAndData> result) { outcome.emplace(std::move(result)); });
    auto trickleDelegate = std::make_shared<RecordingDelegate>();
    streamed->setDelegate(trickleDelegate);
    streamed->setKeepsReceivedData(false);
    streamed->resume();
    // Waits for the response and "first" before sending the chunk that crosses the limit.
    ASSERT_TRUE(spinUntil([&] { return trickleDelegate->events.size() == 2; }));
    m_server.sendTrickleChunk("second");
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    expectURLError(*outcome, URLErrorCode::DataLengthExceedsMaximum);
}

TEST_F(URLSessionTest, CancelEndsTheTaskOnceWithACancelError)
{
    int completions = 0;
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(request("/hang"), [&](ErrorOr<URLResponseAndData> result) {
        ++completions;
        outcome.emplace(std::move(result));
    });
    task->resume();
    ASSERT_TRUE(spinUntil([&] { return m_server.hangingRequestCount() == 1; }));
    task->cancel();
    // A second cancel must add no second completion.
    task->cancel();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    // Lets any second completion already queued run before the completions are counted.
    drainMainLoop();
    EXPECT_EQ(completions, 1);
    expectURLError(*outcome, URLErrorCode::Cancelled);
    // Pins the numeric value of the Cancelled code as well.
    EXPECT_EQ(outcome->error().code(), -999);
}

TEST_F(URLSessionTest, ATaskCancelledBeforeResumeNeverReachesTheServer)
{
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task = m_session.dataTask(
        request("/echo"), [&](ErrorOr<URLResponseAndData> result) { outcome.emplace(std::move(result)); });
    // Cancelled before resume; the resume that follows must not start the load.
    task->cancel();
    task->resume();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    expectURLError(*outcome, URLErrorCode::Cancelled);
    // Drains so that any late send would show up in the server's record.
    drainMainLoop();
    EXPECT_TRUE(m_server.requestedPaths().empty());
}

TEST_F(URLSessionTest, SendsSynchronouslyFromAWorkerThread)
{
    // Atomic because the worker writes it while the main thread polls it; outcome is read only
    // after join, which orders the worker's write before the read.
    std::atomic<bool> finished{false};
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto upload = request("/echo");
    upload.setHTTPMethod("PUT");
    upload.setHTTPBody(bytes("from a worker"));
    std::thread worker([&] {
        outcome.emplace(m_session.sendSynchronous(upload));
        finished = true;
    });
    // The main loop keeps running while the worker blocks in sendSynchronous; the join comes
    // before any assert, so the worker never outlives the locals it captured.
    bool answered = spinUntil([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(answered);
    ASSERT_FALSE(outcome->isError()) << outcome->error().debugDescription();
    EXPECT_EQ((*outcome)->response.valueForHTTPHeaderField("X-Method"), "PUT");
    EXPECT_EQ(text((*outcome)->data), "from a worker");
}

TEST_F(URLSessionTest, SendsSynchronouslyOnTheMainThreadByRunningTheLoop)
{
    auto outcome = m_session.sendSynchronous(request("/status/200"));
    ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
    EXPECT_EQ(text(outcome->data), "status 200");
}

TEST_F(URLSessionTest, CompletesOnTheGivenQueue)
{
    auto queue = DispatchQueue::createSerial("net-test", QualityOfService::Default);
    std::atomic<bool> finished{false};
    // Starts true, so a handler that never ran also fails the check.
    std::atomic<bool> ranOnMainThread{true};
    std::atomic<int> status{0};
    auto task = m_session.dataTask(
        request("/status/202"),
        [&](ErrorOr<URLResponseAndData> result) {
            ranOnMainThread = RunLoop::isMainThread();
            // -1 marks an error outcome.
            status = result.isError() ? -1 : result->response.statusCode();
            finished = true;
        },
        queue);
    task->resume();
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
    EXPECT_FALSE(ranOnMainThread.load());
    EXPECT_EQ(status.load(), 202);
}

TEST_F(URLSessionTest, CookiesAreStoredAndSentOnlyForRequestsThatAskForThem)
{
    auto cookieSent = [&](bool handleCookies) {
        auto echo = request("/echo");
        echo.setHTTPShouldHandleCookies(handleCookies);
        auto outcome = load(echo);
        // Answers "error" for a failed load, the X-Cookie value, or an empty string when the
        // header is absent.
        return outcome.isError() ? std::string("error")
                                 : outcome->response.valueForHTTPHeaderField("X-Cookie").value_or("");
    };
    auto setCookie = [&](bool handleCookies) {
        auto set = request("/set-cookie");
        set.setHTTPShouldHandleCookies(handleCookies);
        // On failure, ASSERT_FALSE returns only from this lambda.
        ASSERT_FALSE(load(set).isError());
    };

    // Setting the cookie with cookie handling off stores nothing, so the next request sends none;
    // after a stored cookie, only a request that asks for cookies sends it.
    setCookie(false);
    EXPECT_EQ(cookieSent(true), "none");
    setCookie(true);
    EXPECT_EQ(cookieSent(false), "none");
    EXPECT_EQ(cookieSent(true), "flavour=plum");
}

TEST_F(URLSessionTest, RefusesAServerWhoseCertificateIsNotTrusted)
{
    // An HTTPS server the session does not trust; the failure comes before any HTTP request
    // reaches it, so no path is recorded.
    TestLoopbackServer secureServer(TestLoopbackServer::Scheme::HTTPS);
    auto outcome = load(URLRequest(URL::parse(secureServer.url("/echo")).releaseValue()));
    expectURLError(outcome, URLErrorCode::ServerCertificateUntrusted);
    EXPECT_TRUE(secureServer.requestedPaths().empty());
}

TEST_F(URLSessionTest, ReportsLoadsThatCannotStartWithTheirOwnCodes)
{
    std::string closedPortURL;
    {
        // Destroyed at the end of this block; only its URL is kept.
        TestLoopbackServer closed;
        closedPortURL = closed.url("/echo");
    }
    auto injected = request("/echo");
    // The CR LF would start a new header line, so the request must fail with BadURL before it is
    // sent.
    injected.setValueForHTTPHeaderField("x\r\nX-Injected: yes", "X-Test-Header");
    auto badMethod = request("/echo");
    // A method containing a request line and CR LF is refused the same way.
    badMethod.setHTTPMethod("GET /other HTTP/1.1\r\n");
    auto cacheOnly = request("/echo");
    // Cache-only with nothing cached must fail without touching the network.
    cacheOnly.setCachePolicy(URLRequestCachePolicy::ReturnCacheDataDontLoad);

    struct Case {
        const char* name;
        URLRequest request;
        URLErrorCode code;
    };
    const Case cases[] = {
        {"closed port", URLRequest(URL::parse(closedPortURL).releaseValue()),
         URLErrorCode::CannotConnectToHost},
        {"unsupported scheme", URLRequest(URL::parse("ftp://127.0.0.1/file").releaseValue()),
         URLErrorCode::UnsupportedURL},
        {"header injection", injected, URLErrorCode::BadURL},
        {"bad method", badMethod, URLErrorCode::BadURL},
        {"cache only", cacheOnly, URLErrorCode::ResourceUnavailable},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectURLError(load(testCase.request), testCase.code);
    }
    // None of the cases reached the fixture's server.
    EXPECT_TRUE(m_server.requestedPaths().empty());
}

} // namespace
} // namespace platform
