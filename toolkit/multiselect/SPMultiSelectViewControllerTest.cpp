/*
 * Drives the multi-select controller inside a 320×480 window under a manual clock, with six models
 * ("Item 0" to "Item 5") of which only the first starts ticked. Each confirm report is appended to
 * `confirmed`. tap() calls the delegate method directly, bypassing touches; settle() runs queued
 * main-loop work and moves time forward so that animations finish. The tests cover undoing taps on
 * Cancel, confirm order, the touch path to the buttons, set-up timing, layout numbers, narrow
 * panels, reused cells, caller changes while hidden, and background taps.
 */
#include "toolkit/multiselect/SPMultiSelectViewController.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "toolkit/multiselect/SPMultiSelectTableViewCell.h"
#include "toolkit/popup/SPPopupView.h"

#include <gtest/gtest.h>

using namespace toolkit;
using platform::IndexPath;
using platform::Rect;
using platform::Window;

namespace {

struct SPMultiSelectViewControllerTest : ::testing::Test {
    platform::ScopedManualClock clock;
    std::unique_ptr<Window> window;
    // A new controller for each test; TearDown destroys it before the window.
    std::unique_ptr<SPMultiSelectViewController> controller = std::make_unique<SPMultiSelectViewController>();
    SPMultiSelectModelList models;
    std::vector<SPMultiSelectModelList> confirmed;

    void SetUp() override
    {
        platform::Application::shared().resetForTesting();
        window = std::make_unique<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        for (int index = 0; index < 6; ++index) {
            auto model = std::make_shared<SPMultiSelectModel>();
            model->setMultiSelectId(100 + index);
            model->setTitle("Item " + std::to_string(index));
            model->setIsSelected(index == 0);
            models.push_back(model);
        }
        controller->setDataArray(models);
        controller->setTitleText("Categories");
        controller->setConfirmBlock(
            [this](const SPMultiSelectModelList& selected) { confirmed.push_back(selected); });
    }

    void TearDown() override
    {
        // Lets pending main-loop and timed work end while the controller and window still exist.
        settle();
        controller.reset();
        window.reset();
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
    }

    void settle()
    {
        platform::drainMainLoop();
        // One second on the manual clock, so timed work due within that second, such as show and
        // dismiss animations, can run.
        clock.advance(std::chrono::milliseconds(1000));
        platform::drainMainLoop();
    }

    void open()
    {
        // A 280×400 panel in the 320×480 window gives a centred container at ((320−280)/2,
        // (480−400)/2) = (20, 40).
        controller->view().setFrame(Rect(0, 0, 280, 400));
        controller->show();
        settle();
        ASSERT_TRUE(controller->popupView());
        ASSERT_TRUE(controller->popupView()->isShowing());
    }

    void tap(int row)
    {
        // Each call toggles the row's model and appends it to the controller's taps.
        controller->tableViewDidSelectRowAtIndexPath(*controller->tableView(), IndexPath::forRow(row, 0));
    }

    std::vector<bool> ticks() const
    {
        std::vector<bool> result;
        for (auto& model : models)
            result.push_back(model->isSelected());
        return result;
    }
};

} // namespace

TEST_F(SPMultiSelectViewControllerTest, CancelUndoesEveryTapSinceTheLastConfirm)
{
    open();
    // Starts as [true, false, false, false, false, false]; taps 2, 2, 5 and 0 leave row 2
    // unchanged, tick row 5 and untick row 0, and record four entries because duplicates are kept.
    auto before = ticks();
    tap(2);
    tap(2);
    tap(5);
    tap(0);
    EXPECT_EQ(controller->AR().size(), 4u);
    EXPECT_NE(ticks(), before);
    controller->cancelButtonTapped();
    EXPECT_EQ(ticks(), before);
    EXPECT_TRUE(controller->AR().empty());
    EXPECT_TRUE(confirmed.empty());
    EXPECT_TRUE(controller->popupView()->isBeingDismissed());
    settle();
    // After the fade-out the popup has left the view tree, yet the controller still reaches it,
    // since it is released only by the next show or by the destructor.
    EXPECT_EQ(controller->popupView()->superview(), nullptr);
}

TEST_F(SPMultiSelectViewControllerTest, SelectReportsTheTickedModelsInListOrderAndMakesThemFinal)
{
    open();
    tap(3);
    tap(1);
    controller->confirmButtonTapped();
    ASSERT_EQ(confirmed.size(), 1u);
    // Row 0 was ticked from the start, and the list follows list order, not the tap order 3, 1.
    SPMultiSelectModelList expected{models[0], models[1], models[3]};
    EXPECT_EQ(confirmed[0], expected);
    EXPECT_TRUE(controller->AR().empty());
    controller->cancelButtonTapped(); // no taps since: nothing changes
    EXPECT_TRUE(models[3]->isSelected());
    settle();

    // Open again, untick one, cancel: the state of the last confirm comes back.
    controller->show();
    settle();
    // Unticks row 3, which the last confirm made final; Cancel restores it.
    tap(3);
    EXPECT_FALSE(models[3]->isSelected());
    controller->cancelButtonTapped();
    EXPECT_TRUE(models[3]->isSelected());

    // Nothing ticked still reports, with an empty list.
    settle();
    controller->show();
    settle();
    // Unticks the three rows ticked so far, so the report is an empty list.
    tap(0);
    tap(1);
    tap(3);
    controller->confirmButtonTapped();
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_TRUE(confirmed[1].empty());
}

TEST_F(SPMultiSelectViewControllerTest, ATapThroughTheWindowReachesTheButtons)
{
    open();
    tap(4);
    window->layoutIfNeeded();
    platform::Button* select = controller->confirmButton();
    // Converting to a null view gives window coordinates, which sendTouch takes.
    Rect frame = select->convertRectToView(select->bounds(), nullptr);
    platform::Point centre{frame.midX(), frame.midY()};
    // A touch that begins and ends at the same point 0.05 s later counts as a touch-up inside,
    // which runs confirmButtonTapped.
    window->sendTouch(platform::TouchPhase::Began, centre, 0);
    window->sendTouch(platform::TouchPhase::Ended, centre, 0.05);
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], (SPMultiSelectModelList{models[0], models[4]}));
}

TEST_F(SPMultiSelectViewControllerTest, SetUpHappensOnFirstViewAccessAndOverwritesThePopupSettings)
{
    // Set before the view exists.
    controller->setPopupShowType(SPPopupViewShowTypeBounceIn);
    controller->setConfirmButtonTitleColor(platform::Color::redColor());
    controller->setCancelButtonBackgroudColor(platform::Color::greenColor());
    // Nothing is built until the first view access.
    EXPECT_EQ(controller->tableView(), nullptr);

    // view() loads the view, and with it set-up.
    controller->view();
    // setupPopup replaced the BounceIn set above.
    EXPECT_EQ(controller->popupShowType(), SPPopupViewShowTypeFadeIn);
    EXPECT_EQ(controller->popupDismissType(), SPPopupViewDismissTypeFadeOut);
    EXPECT_EQ(controller->popupMaskType(), SPPopupViewMaskTypeDimmed);
    EXPECT_EQ(controller->titleLabel()->text(), "Categories");
    EXPECT_EQ(controller->titleLabel()->font(), platform::Font::systemFont(15));
    // No confirm colour was set, so the default purple is used.
    EXPECT_EQ(controller->confirmButton()->backgroundColor(), platform::Color::fromRGB255(128, 0, 128));
    // A colour set before set-up is read by set-up.
    EXPECT_EQ(controller->cancelButton()->backgroundColor(), platform::Color::greenColor());
    EXPECT_NE(controller->confirmButton()->titleColorForState(platform::ControlState::Normal),
              platform::Color::redColor());
    EXPECT_EQ(controller->confirmButton()->titleForState(platform::ControlState::Normal), "Select");
    EXPECT_EQ(controller->cancelButton()->titleForState(platform::ControlState::Normal), "Cancel");

    // After set-up the values hold and styling applies at once.
    controller->setPopupShowType(SPPopupViewShowTypeBounceIn);
    EXPECT_EQ(controller->popupShowType(), SPPopupViewShowTypeBounceIn);
    controller->setConfirmButtonTitleColor(platform::Color::blueColor());
    EXPECT_EQ(controller->confirmButton()->titleColorForState(platform::ControlState::Normal),
              platform::Color::blueColor());
    controller->setTitleText("Later");
    // The title text is read only at set-up.
    EXPECT_EQ(controller->titleLabel()->text(), "Categories");
}

TEST_F(SPMultiSelectViewControllerTest, ThePanelLaysItselfOut)
{
    open();
    window->layoutIfNeeded();
    auto inPanel = [&](platform::View& view) {
        return view.convertRectToView(view.bounds(), &controller->view());
    };
    Rect title = inPanel(*controller->titleLabel());
    Rect top = inPanel(*controller->topSeparator());
    Rect table = inPanel(*controller->tableView());
    Rect bottom = inPanel(*controller->bottomSeparator());
    Rect select = inPanel(*controller->confirmButton());
    Rect cancel = inPanel(*controller->cancelButton());
    // From the constraints on a 280×400 panel: the title is 15 from the top; the top separator is
    // 10 below it and 0.5 tall; the table sits right under it; the bottom separator is 10 below
    // the table; the buttons sit 25 below the table with their bottom at 400−20 = 380; Select
    // starts at x 20 and Cancel ends at 280−20 = 260.
    EXPECT_EQ(title.y(), 15);
    EXPECT_EQ(title.width(), 280);
    EXPECT_DOUBLE_EQ(top.y(), title.maxY() + 10);
    EXPECT_EQ(top.height(), 0.5);
    EXPECT_DOUBLE_EQ(table.y(), top.maxY());
    EXPECT_DOUBLE_EQ(bottom.y(), table.maxY() + 10);
    EXPECT_DOUBLE_EQ(select.y(), table.maxY() + 25);
    EXPECT_DOUBLE_EQ(select.maxY(), 380);
    EXPECT_EQ(select.x(), 20);
    EXPECT_DOUBLE_EQ(cancel.maxX(), 260);
    EXPECT_DOUBLE_EQ(cancel.width(), select.width());
    // The 1e-9 allows for floating-point error in the at-least-5 gap.
    EXPECT_GE(cancel.x(), select.maxX() + 5 - 1e-9);
    // The popup's container takes the panel's size, centred.
    EXPECT_EQ(controller->popupView()->containerView().frame(), Rect(20, 40, 280, 400));
}

// A 320-point screen's search popup is 256 points wide: the buttons still show their whole titles.
TEST_F(SPMultiSelectViewControllerTest, ANarrowPanelsButtonsShowTheirWholeTitles)
{
    // Here each button gets (256−40−5)/2 = 105.5 points, so the title has to shrink to fit rather
    // than lose letters.
    controller->view().setFrame(Rect(0, 0, 256, 397));
    controller->show();
    settle();
    window->layoutIfNeeded();
    for (auto* button : {controller->confirmButton(), controller->cancelButton()}) {
        SCOPED_TRACE(button->titleLabel().text());
        EXPECT_FALSE(button->titleLabel().isTextTruncated());
    }
}

TEST_F(SPMultiSelectViewControllerTest, CheckImagesFollowTheModelsAlsoInReusedCells)
{
    // Rows 0 and 2 start ticked; the taps then untick row 2 and tick row 4, and every visible cell
    // must match its model.
    models[2]->setIsSelected(true);
    open();
    tap(2);
    tap(4);
    window->layoutIfNeeded();
    auto* table = controller->tableView();
    ASSERT_FALSE(table->visibleCells().empty());
    for (platform::TableViewCell* visible : table->visibleCells()) {
        auto* cell = dynamic_cast<SPMultiSelectTableViewCell*>(visible);
        ASSERT_NE(cell, nullptr);
        auto indexPath = table->indexPathForCell(*cell);
        ASSERT_TRUE(indexPath);
        auto& model = models[static_cast<std::size_t>(indexPath->row)];
        EXPECT_EQ(cell->selectedImageView().isHidden(), !model->isSelected()) << indexPath->row;
        EXPECT_EQ(cell->titleLabel().text(), model->title());
        EXPECT_EQ(cell->selectedImageView().image(), platform::Image::named("SPicon_check.png"));
    }
}

TEST_F(SPMultiSelectViewControllerTest, ACallerChangeWhileHiddenShowsOnTheNextOpening)
{
    open();
    controller->confirmButtonTapped();
    settle();
    // Changed by the caller after the confirm cleared the taps, so the later Cancel has nothing to
    // flip back.
    models[0]->setIsSelected(false);
    controller->reloadTable();
    controller->show();
    settle();
    controller->cancelButtonTapped();
    EXPECT_FALSE(models[0]->isSelected());
}

TEST_F(SPMultiSelectViewControllerTest, ABackgroundTapBesideThePanelDoesNothingByDefault)
{
    open();
    SPPopupView* popup = controller->popupView();
    // With the default of no dismissal on a background touch and a dimmed mask, a point outside
    // the panel (which starts at 20, 40) hits the popup, and the popup stays shown.
    EXPECT_EQ(window->hitTest({5, 5}), popup);
    EXPECT_TRUE(popup->isShowing());

    // Left by other means, the taps stay and the next Cancel still rolls them back.
    tap(1);
    // Dismissing through the popup class leaves the controller's taps in place, so the Cancel
    // after the next show still flips row 1 back.
    SPPopupView::dismissAllPopups();
    settle();
    EXPECT_TRUE(models[1]->isSelected());
    controller->show();
    settle();
    controller->cancelButtonTapped();
    EXPECT_FALSE(models[1]->isSelected());
}
