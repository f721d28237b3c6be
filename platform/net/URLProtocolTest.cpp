#include "platform/net/URLProtocol.h"

#include "platform/foundation/ValuesForTesting.h"
#include "platform/net/TestLoopbackServer.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using platform::values_for_testing::text;

URL url(const std::string& text)
{
    return URL::parse(text).releaseValue();
}

// Answers requests for one URL prefix the way a test sets up: a body, an error, a redirect, or nothing yet.
class ScriptedProtocol : public URLProtocol {
public:
    enum class Answer { Body, Error, Redirect, Later };

    explicit ScriptedProtocol(std::string prefix, Answer answer = Answer::Body)
        : m_prefix(std::move(prefix)), m_answer(answer)
    {
    }

    bool canHandle(const URLRequest& request) const override
    {
        return request.url().absoluteString().starts_with(m_prefix);
    }

    std::unique_ptr<URLProtocolLoad> startLoading(const URLRequest& request,
                                                  URLProtocolClient client) override
    {
        ++startCount;
        switch (m_answer) {
        case Answer::Body: {
            client.didReceiveResponse(HTTPURLResponse(request.url(), 200, {{"Content-Type", "text/plain"}}));
            std::string body = "answered by " + m_prefix;
            client.didLoadData({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
            client.didFinishLoading();
            return nullptr;
        }
        case Answer::Error:
            client.didFailWithError(Error("TestDomain", 7, "refused by the test protocol"));
            return nullptr;
        case Answer::Redirect:
            client.wasRedirectedToRequest(URLRequest(url(redirectTarget)),
                                          HTTPURLResponse(request.url(), 302, {}));
            return nullptr;
        case Answer::Later:
            pendingClient = client;
            return std::make_unique<Load>(*this);
        }
        return nullptr;
    }

    struct Load : URLProtocolLoad {
        explicit Load(ScriptedProtocol& protocol) : protocol(protocol) {}
        ~Load() override { ++protocol.stopCount; }
        ScriptedProtocol& protocol;
    };

    std::string redirectTarget;
    std::optional<URLProtocolClient> pendingClient;
    int startCount{0};
    int stopCount{0};

private:
    std::string m_prefix;
    Answer m_answer;
};

// Watches every http request and lets it through: it marks the request so it declines it the second time,
// loads it with its own session and forwards what comes back.
class PassThroughProtocol : public URLProtocol {
public:
    static constexpr const char* handledKey = "test.passthrough.handled";

    bool canHandle(const URLRequest& request) const override
    {
        return request.url().scheme() == "http" && !request.protocolProperty(handledKey);
    }

    std::unique_ptr<URLProtocolLoad> startLoading(const URLRequest& request,
                                                  URLProtocolClient client) override
    {
        seenPaths.push_back(request.url().path());
        URLRequest marked = request;
        marked.setProtocolProperty(handledKey, true);
        auto task = m_session.dataTask(marked, [client](ErrorOr<URLResponseAndData> result) {
            if (result.isError()) {
                client.didFailWithError(result.releaseError());
                return;
            }
            client.didReceiveResponse(result->response);
            client.didLoadData(result->data);
            client.didFinishLoading();
        });
        task->resume();
        return nullptr;
    }

    std::vector<std::string> seenPaths;

private:
    URLSession m_session;
};

class URLProtocolTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& protocol : m_registered)
            URLProtocol::unregisterProtocol(protocol);
    }

    template<typename Protocol> std::shared_ptr<Protocol> install(std::shared_ptr<Protocol> protocol)
    {
        URLProtocol::registerProtocol(protocol);
        m_registered.push_back(protocol);
        return protocol;
    }

    ErrorOr<URLResponseAndData> load(const std::string& address)
    {
        std::optional<ErrorOr<URLResponseAndData>> outcome;
        auto task = m_session.dataTask(URLRequest(url(address)), [&](ErrorOr<URLResponseAndData> result) {
            outcome.emplace(std::move(result));
        });
        task->resume();
        if (!spinUntil([&] { return outcome.has_value(); }))
            return Error("test", 0, "the task never completed");
        return std::move(*outcome);
    }

    TestLoopbackServer m_server;
    URLSession m_session;
    std::vector<std::shared_ptr<URLProtocol>> m_registered;
};

TEST_F(URLProtocolTest, AnswersRequestsBeforeTheyReachTheNetwork)
{
    install(std::make_shared<ScriptedProtocol>("tpc-test:"));
    install(std::make_shared<ScriptedProtocol>(m_server.url("/status/")));

    auto custom = load("tpc-test://resource/one");
    ASSERT_FALSE(custom.isError()) << custom.error().debugDescription();
    EXPECT_EQ(text(custom->data), "answered by tpc-test:");
    EXPECT_EQ(custom->response.mimeType(), "text/plain");

    auto intercepted = load(m_server.url("/status/500"));
    ASSERT_FALSE(intercepted.isError());
    EXPECT_EQ(intercepted->response.statusCode(), 200);
    EXPECT_TRUE(m_server.requestedPaths().empty());
}

TEST_F(URLProtocolTest, TheMostRecentlyRegisteredProtocolIsAskedFirstUntilItLeaves)
{
    auto older = install(std::make_shared<ScriptedProtocol>("tpc-test:"));
    auto newer = install(std::make_shared<ScriptedProtocol>("tpc-test://resource"));
    EXPECT_EQ(text(load("tpc-test://resource/x")->data), "answered by tpc-test://resource");
    URLProtocol::unregisterProtocol(newer);
    EXPECT_EQ(text(load("tpc-test://resource/x")->data), "answered by tpc-test:");
    EXPECT_EQ(newer->startCount, 1);
    EXPECT_EQ(older->startCount, 1);
}

TEST_F(URLProtocolTest, AProtocolErrorReachesTheCompletionUnchanged)
{
    install(std::make_shared<ScriptedProtocol>("tpc-test:", ScriptedProtocol::Answer::Error));
    auto outcome = load("tpc-test://resource");
    ASSERT_TRUE(outcome.isError());
    EXPECT_EQ(outcome.error(), Error("TestDomain", 7, "refused by the test protocol"));
}

TEST_F(URLProtocolTest, AProtocolRedirectLeadsToTheNetwork)
{
    auto redirecting =
        install(std::make_shared<ScriptedProtocol>("tpc-test:", ScriptedProtocol::Answer::Redirect));
    redirecting->redirectTarget = m_server.url("/typed");
    auto outcome = load("tpc-test://moved");
    ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
    EXPECT_EQ(text(outcome->data), "hello");
    EXPECT_EQ(outcome->response.url().absoluteString(), m_server.url("/typed"));
}

TEST_F(URLProtocolTest, APassThroughProtocolSeesEveryRequestOnceAndTheServerAnswers)
{
    auto watcher = install(std::make_shared<PassThroughProtocol>());
    auto outcome = load(m_server.url("/redirect/1"));
    ASSERT_FALSE(outcome.isError()) << outcome.error().debugDescription();
    EXPECT_EQ(text(outcome->data), "arrived");
    EXPECT_EQ(watcher->seenPaths, std::vector<std::string>{"/redirect/1"});
    EXPECT_EQ(m_server.requestedPaths(), (std::vector<std::string>{"/redirect/1", "/redirect/0"}));
}

TEST_F(URLProtocolTest, CancellingStopsTheProtocolAndIgnoresItsLateAnswer)
{
    auto slow = install(std::make_shared<ScriptedProtocol>("tpc-test:", ScriptedProtocol::Answer::Later));
    int completions = 0;
    std::optional<ErrorOr<URLResponseAndData>> outcome;
    auto task =
        m_session.dataTask(URLRequest(url("tpc-test://slow")), [&](ErrorOr<URLResponseAndData> result) {
            ++completions;
            outcome.emplace(std::move(result));
        });
    task->resume();
    ASSERT_TRUE(spinUntil([&] { return slow->pendingClient.has_value(); }));
    task->cancel();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(slow->stopCount, 1);

    slow->pendingClient->didReceiveResponse(HTTPURLResponse(url("tpc-test://slow"), 200, {}));
    slow->pendingClient->didFinishLoading();
    drainMainLoop();
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(outcome->isError());
    EXPECT_TRUE(isURLError(outcome->error(), URLErrorCode::Cancelled));
}

} // namespace
} // namespace platform
