/*
 * Checks the proxy against a full-screen test environment that has a root controller and a
 * recorder of session events, with a plain composer controller as the wrapped one. The checks
 * cover the one-proxy-per-controller rule, taking part in a session exactly once while shown,
 * leaving that session on dismissal, and a refused presentation that leaves no session behind.
 */
#include "ads/display/DVAOverlayProxy.h"

#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVAIntermission.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Log = std::vector<std::string>;

class DVAOverlayProxyTest : public testing::Test {
protected:
    // Assumes the composer has no proxy yet; a second call in the same test would dereference the
    // null that initWithViewController returns.
    DVAOverlayProxy& makeProxy()
    {
        auto* proxy = DVAOverlayProxy::initWithViewController(m_composer);
        proxy->setSlot(m_environment.slot);
        return *proxy;
    }

    DVAFullScreenTestEnvironment m_environment;
    std::shared_ptr<platform::ViewController> m_composer{std::make_shared<platform::ViewController>()};
};

TEST_F(DVAOverlayProxyTest, AControllerHasOneProxyAtMost)
{
    EXPECT_EQ(DVAOverlayProxy::overlayProxyForViewController(*m_composer), nullptr);
    auto& proxy = makeProxy();
    EXPECT_EQ(DVAOverlayProxy::overlayProxyForViewController(*m_composer), &proxy);
    EXPECT_EQ(proxy.viewController(), m_composer.get());
    EXPECT_EQ(DVAOverlayProxy::initWithViewController(m_composer), nullptr);
    EXPECT_EQ(DVAOverlayProxy::initWithViewController(nullptr), nullptr);
    EXPECT_FALSE(proxy.shouldDismissOnApplicationEnteringForeground());
}

TEST_F(DVAOverlayProxyTest, TheForeignControllerTakesPartInTheSessionWhileShown)
{
    auto& proxy = makeProxy();
    int presented = 0;
    // The second attempt finds a session already held and returns early, so its completion never
    // runs.
    for (int attempt = 0; attempt < 2; ++attempt)
        proxy.presentFromViewController(&m_environment.root(), [&] { ++presented; });
    // Lets the pending presentation animation and its completion run.
    m_environment.settle();
    EXPECT_EQ(presented, 1) << "a second presentation while shown does nothing";
    EXPECT_EQ(m_environment.root().presentedViewController(), m_composer.get());
    // Only the session's start has been recorded at this point, both as posted and as heard.
    EXPECT_EQ(m_environment.recorder.log, (Log{"posted will-present", "will-present"}));

    Log steps;
    proxy.relinquishScreenWithCompletion([&] { steps.push_back("completion"); });
    m_environment.settle();
    EXPECT_EQ(steps, Log{"completion"});
    EXPECT_EQ(proxy.intermission(), nullptr);
    // Dismissal runs the completion and then clears the session, which takes the recorded log to
    // the session's full sequence.
    EXPECT_EQ(m_environment.recorder.log, kDVAWholeFullScreenSession);

    // After leaving it may be shown again, in a new session.
    proxy.presentFromViewController(&m_environment.root(), {});
    EXPECT_NE(proxy.intermission(), nullptr);
}

TEST_F(DVAOverlayProxyTest, APresentationThePlatformRefusesLeavesNoSessionBehind)
{
    // With the root already presenting another controller, the platform refuses the proxy's
    // controller. The proxy then leaves at once, so the whole session is logged and none is held.
    m_environment.root().presentViewController(std::make_unique<platform::ViewController>(), false);
    auto& proxy = makeProxy();
    proxy.presentFromViewController(&m_environment.root(), {});
    EXPECT_EQ(proxy.intermission(), nullptr);
    EXPECT_EQ(m_environment.recorder.log, kDVAWholeFullScreenSession);
}

} // namespace
} // namespace ads
