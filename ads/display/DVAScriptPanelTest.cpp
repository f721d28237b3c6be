/*
 * Tests the script panels in a real window with a recording opener. The fixture gives the opener a
 * controller to present from and a touched ad, so panels may open. Helpers find the shown panel as
 * the root controller's presented controller and tap buttons by title. One test covers a confirm
 * panel's texts and its single answer, one covers the prompt's field and Cancel, and one covers
 * each way a panel can be refused.
 */
#include "ads/display/DVAScriptPanel.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAScriptPanelTest : public testing::Test {
protected:
    DVAScriptPanelTest()
    {
        platform::Application::shared().resetForTesting();
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
        m_opener.topController = m_window.rootViewController();
        m_opener.setAdView(m_adView.get());
        // A touched ad is what lets the opener pass open actions, so panels open unless a test
        // undoes this.
        m_adView->setTouched(true);
    }
    ~DVAScriptPanelTest() override
    {
        // Finishing animations and draining the loop first lets dismissals and queued answers
        // complete before the shared application is reset for the next test.
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
    }

    platform::AlertController* shownPanel()
    {
        // Presentation is animated, so it must finish before the root controller reports the panel
        // as presented.
        platform::Animation::finishAllForTesting();
        return dynamic_cast<platform::AlertController*>(
            m_window.rootViewController()->presentedViewController());
    }
    static platform::AlertAction& button(platform::AlertController& panel, const std::string& title)
    {
        for (auto* action : panel.actions()) {
            if (action->title() == title)
                return *action;
        }
        // The helper still returns a reference so the test can go on, which needs the panel to
        // have at least one button.
        ADD_FAILURE() << "no button " << title;
        return *panel.actions().front();
    }
    void tap(platform::AlertController& panel, const std::string& title)
    {
        panel.chooseAction(button(panel, title));
        // Finishing the dismissal lets a later panel be presented from the same root controller.
        platform::Animation::finishAllForTesting();
    }

    platform::Window m_window;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
    std::vector<std::string> m_opened;
    DVARecordingOpener m_opener{m_opened};
};

TEST_F(DVAScriptPanelTest, ConfirmShowsThePagesTextsAndAnswersOnce)
{
    std::vector<bool> answers;
    DVARunScriptConfirmPanel(&m_opener, "Leave?", "The offer ends today.",
                             [&](bool accepted) { answers.push_back(accepted); });
    auto* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->alertTitle(), "Leave?");
    EXPECT_EQ(panel->message(), "The offer ends today.");
    EXPECT_EQ(button(*panel, "Cancel").style(), platform::AlertActionStyle::Cancel);
    auto& ok = button(*panel, "OK");
    tap(*panel, "OK");
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Runs the OK handler a second time, as a duplicate delivery would; the flag shared by the
    // buttons keeps the answers at one.
    ok.runHandler();
    EXPECT_EQ(answers, std::vector<bool>{true}) << "a second delivery of the button's action answers nothing";
}

TEST_F(DVAScriptPanelTest, PromptAnswersTheFieldsTextOrNothing)
{
    std::vector<std::optional<std::string>> answers;
    auto record = [&](std::optional<std::string> text) { answers.push_back(std::move(text)); };
    DVARunScriptTextInputPanel(&m_opener, "Coupon", "Your e-mail", "me@example.test", record);
    auto* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message(), "Your e-mail");
    ASSERT_EQ(panel->textFields().size(), 1u);
    EXPECT_EQ(panel->textFields().front()->text(), "me@example.test");
    // Stands for the user editing the field: OK must answer the edited text, not the default.
    panel->textFields().front()->setText("you@example.test");
    tap(*panel, "OK");

    // An empty default still gives a field; Cancel must answer nothing rather than an empty
    // string.
    DVARunScriptTextInputPanel(&m_opener, "Coupon", "Your e-mail", "", record);
    panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    tap(*panel, "Cancel");
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"you@example.test", std::nullopt}));
}

TEST_F(DVAScriptPanelTest, PanelsThatMayNotOpenAnswerNoLaterAndShowNothing)
{
    struct Case {
        const char* name;
        bool hasTopController;
        bool adTouched;
        bool hasOpener;
    };
    // Each case removes exactly one of the three things DVACanOpenWebViewAlertPanel needs: a top
    // controller, a touched ad, an opener.
    for (const auto& test :
         {Case{"no top view controller", false, true, true},
          Case{"the ad not touched yet", true, false, true}, Case{"no opener", true, true, false}}) {
        SCOPED_TRACE(test.name);
        m_opener.topController = test.hasTopController ? m_window.rootViewController() : nullptr;
        m_adView->setTouched(test.adTouched);
        DVAOpener* opener = test.hasOpener ? &m_opener : nullptr;
        std::vector<std::string> answers;
        DVARunScriptAlertPanel(opener, "t", "m", [&] { answers.push_back("alert done"); });
        DVARunScriptConfirmPanel(opener, "t", "m", [&](bool accepted) {
            answers.push_back(accepted ? "confirm YES" : "confirm NO");
        });
        DVARunScriptTextInputPanel(opener, "t", "m", "d", [&](std::optional<std::string> text) {
            answers.push_back(text ? "text " + *text : "text nil");
        });
        // All three answers go through answerLater, so none has arrived when the calls return.
        EXPECT_TRUE(answers.empty()) << "the answer comes on a later turn of the main queue";
        platform::drainMainLoop();
        // Draining runs the queued answers in call order, each one negative.
        EXPECT_EQ(answers, (std::vector<std::string>{"alert done", "confirm NO", "text nil"}));
        // A refusal must leave nothing presented on the root controller.
        EXPECT_EQ(shownPanel(), nullptr);
    }
}

} // namespace
} // namespace ads
