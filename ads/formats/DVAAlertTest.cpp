/*
 * Tests for DVAAlert, run in a full-screen test environment whose recorder logs the slot's session
 * events. makeAlert builds an alert whose button and cancel handlers append to handlers.
 * shownAlert, shownTitles and tap reach the alert through the root controller's presented view
 * controller, so the tests act on what is really on screen.
 */
#include "ads/formats/DVAAlert.h"

#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVAIntermission.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

using Log = std::vector<std::string>;

class DVAAlertTest : public testing::Test {
protected:
    // Every button handler logs its own title and the cancel handler logs "cancel handler", so the
    // log shows exactly which handler ran.
    std::shared_ptr<DVAAlert> makeAlert(std::optional<std::string> cancelTitle,
                                        std::vector<std::string> buttons)
    {
        auto alert = DVAAlert::initWithTitleMessageSlot("Debug", "Turn on logging?", m_environment.slot);
        for (const auto& title : buttons)
            alert->addButtonWithTitle(title, [this, title] { handlers.push_back(title); });
        alert->setCancelButtonTitle(std::move(cancelTitle));
        alert->setCancelHandler([this] { handlers.push_back("cancel handler"); });
        return alert;
    }

    // Null when nothing is presented, or when what is presented is not an alert controller.
    platform::AlertController* shownAlert()
    {
        return dynamic_cast<platform::AlertController*>(m_environment.root().presentedViewController());
    }
    std::vector<std::string> shownTitles()
    {
        std::vector<std::string> titles;
        if (auto* alert = shownAlert())
            for (auto* action : alert->actions())
                titles.push_back(action->title());
        return titles;
    }
    // Chooses the first action with this title, as a user's tap would; if no action matches, the
    // test fails rather than silently doing nothing.
    void tap(const std::string& title)
    {
        for (auto* action : shownAlert()->actions())
            if (action->title() == title)
                return shownAlert()->chooseAction(*action);
        ADD_FAILURE() << "no button " << title;
    }

    DVAFullScreenTestEnvironment m_environment;
    // A reference into the environment's recorder, so clearing it here clears the log the session
    // writes to.
    Log& m_sessionLog{m_environment.recorder.log};
    Log handlers;
};

TEST_F(DVAAlertTest, ATappedButtonRunsItsOwnHandlerOnlyAndTheSessionSpansTheAlert)
{
    struct Case {
        const char* name;
        std::optional<std::string> cancelTitle;
        std::vector<std::string> buttons;
        std::vector<std::string> shown;
        std::string tapped;
        Log handlersRun;
    };
    // The cancel button is appended after the other buttons, and "OK" is added only when there are
    // no buttons at all. Tapping the cancel button runs no handler, neither a button's nor the
    // cancel handler.
    const Case cases[] = {
        {"no buttons at all: a plain OK", std::nullopt, {}, {"OK"}, "OK", {}},
        {"two buttons, the second tapped", std::nullopt, {"Yes", "No"}, {"Yes", "No"}, "No", {"No"}},
        {"a cancel title goes last", "Later", {"Yes"}, {"Yes", "Later"}, "Yes", {"Yes"}},
        {"the cancel button tapped is a tap, not a cancel", "Later", {"Yes"}, {"Yes", "Later"}, "Later", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handlers.clear();
        m_sessionLog.clear();
        bool presented = false;
        std::weak_ptr<DVAAlert> watched;
        {
            auto alert = makeAlert(c.cancelTitle, c.buttons);
            watched = alert;
            alert->presentFromViewController(nullptr, [&] { presented = true; });
            // A second presentation changes nothing.
            alert->presentFromViewController(nullptr, [] { ADD_FAILURE() << "presented twice"; });
        }
        m_environment.settle();
        EXPECT_TRUE(presented);
        EXPECT_EQ(shownTitles(), c.shown);
        // At this point the session has only presented; the rest of kDVAWholeFullScreenSession
        // follows once a tap dismisses the alert.
        EXPECT_EQ(m_sessionLog, (Log{"posted will-present", "will-present"}));
        ASSERT_FALSE(watched.expired()) << "the alert keeps itself while it shows";

        tap(c.tapped);
        m_environment.settle();
        EXPECT_EQ(handlers, c.handlersRun);
        EXPECT_EQ(m_sessionLog, kDVAWholeFullScreenSession);
        EXPECT_EQ(shownAlert(), nullptr);
        EXPECT_TRUE(watched.expired()) << "the alert lets go of itself once dismissed";
    }
}

// The foreground notification leaves the alert up. A relinquish call cancels it once, runs its
// completion, and removes both the alert and its intermission. A second call is ignored.
TEST_F(DVAAlertTest, TheSessionSendingTheAlertAwayCancelsItOnceAndNeverAfterATap)
{
    auto alert = makeAlert("Later", {"Yes"});
    alert->presentFromViewController(nullptr, {});
    m_environment.settle();

    // Coming back from the background leaves it up.
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillEnterForegroundNotification);
    m_environment.settle();
    ASSERT_NE(shownAlert(), nullptr);

    int relinquished = 0;
    alert->relinquishScreenWithCompletion([&] { ++relinquished; });
    alert->relinquishScreenWithCompletion([&] { ADD_FAILURE() << "cancelled twice"; });
    m_environment.settle();
    EXPECT_EQ(handlers, (Log{"cancel handler"}));
    EXPECT_EQ(relinquished, 1);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(m_sessionLog, kDVAWholeFullScreenSession);
    EXPECT_EQ(alert->intermission(), nullptr);

    // A tap under way is not overtaken by the session's cancel, whose completion then never runs.
    handlers.clear();
    auto tapped = makeAlert("Later", {"Yes"});
    tapped->presentFromViewController(nullptr, {});
    m_environment.settle();
    // The tap moves the alert's answer away from None before dismissal, so the relinquish that
    // follows returns at once: no cancel handler runs, and the completion is never stored.
    tap("Yes");
    tapped->relinquishScreenWithCompletion([] { ADD_FAILURE() << "completion after a tap"; });
    m_environment.settle();
    EXPECT_EQ(handlers, (Log{"Yes"}));
}

} // namespace
} // namespace ads
