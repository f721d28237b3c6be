/*
 * Tests the system alert presenter through the platform alert controller. It checks that
 * registering formats installs it as the foundation's presenter, and that the alert carries the
 * given title, message and two buttons, with the tapped one giving the answer. It also checks that
 * with no window the answer is no at once.
 */
#include "ads/formats/DVASystemAlertPresenter.h"

#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/formats/DVAScopedFormatsRegistration.h"

#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

class DVASystemAlertPresenterTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The window goes first and the main loop is drained, so work its teardown queues runs
        // while the fixture's other members still exist.
        m_window.reset();
        platform::drainMainLoop();
    }

    platform::ViewController& showScreen()
    {
        // A key, visible window with a plain root gives the alert somewhere to appear; the root is
        // returned so tests can read what it presents.
        m_window = std::make_unique<platform::Window>();
        m_window->setRootViewController(std::make_unique<platform::ViewController>());
        m_window->makeKeyAndVisible();
        return *m_window->rootViewController();
    }

    DVAScopedFormatsRegistration m_registrations;
    platform::ScopedManualClock m_clock;
    std::unique_ptr<platform::Window> m_window;
};

} // namespace

TEST_F(DVASystemAlertPresenterTest, TheSDKsStartRegistersItAsTheFoundationsAlertPresenter)
{
    ASSERT_EQ(DVARegisteredAlertPresenter(), nullptr);
    registerFormats();
    EXPECT_NE(dynamic_cast<DVASystemAlertPresenter*>(DVARegisteredAlertPresenter().get()), nullptr);
}

TEST_F(DVASystemAlertPresenterTest, ShowsTheQuestionOverTheScreenAndAnswersWithTheButtonTapped)
{
    auto& screen = showScreen();
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        std::optional<bool> answer;
        DVASystemAlertPresenter().presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
            "Enable debug logging for ads?", "For app debugging.", "OK", "Cancel",
            [&](bool accepted) { answer = accepted; });
        // Completes the presenting animation so presentedViewController is the alert.
        platform::Animation::finishAllForTesting();
        auto* alert = dynamic_cast<platform::AlertController*>(screen.presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alertTitle(), "Enable debug logging for ads?");
        EXPECT_EQ(alert->message(), "For app debugging.");
        auto actions = alert->actions();
        ASSERT_EQ(actions.size(), 2u);
        EXPECT_EQ(actions[0]->title(), "OK");
        EXPECT_EQ(actions[1]->title(), "Cancel");
        // Index 0 is the accept button, 1 the cancel.
        alert->chooseAction(*actions[accept ? 0 : 1]);
        platform::Animation::finishAllForTesting();
        // The answer may come after the alert is gone, so the loop spins until it arrives.
        ASSERT_TRUE(platform::spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, accept);
        // The alert is gone before the next pass presents another.
        EXPECT_EQ(screen.presentedViewController(), nullptr);
    }
}

TEST_F(DVASystemAlertPresenterTest, WithNothingOnScreenTheAlertCountsAsDeclined)
{
    std::optional<bool> answer;
    DVASystemAlertPresenter().presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        "T", "M", "OK", "Cancel", [&](bool accepted) { answer = accepted; });
    // Checked without draining the main loop: the no comes back before the call returns.
    EXPECT_EQ(answer, false);
}
