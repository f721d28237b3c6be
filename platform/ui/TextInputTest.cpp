/*
 * Tests the text-input controls by driving them as the window host would: a helper hit-tests a
 * point in a root view and sends the view it finds one touch that begins and then ends. Each test
 * checks the delegate calls, control events, focus changes and text that follow. A recording
 * delegate logs each search-bar callback as a string, so one vector comparison checks the order of
 * begin, change, search, cancel and end. The rendering test compares pixel buffers of texts that
 * differ at one end, so it does not depend on exact glyph shapes.
 */
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sends one tap to whatever the root's hit test finds at the point. The same Touch is moved to
// Ended between the two calls, so the handler sees one touch pass through both phases, 0.1 s
// apart.
void tap(View& root, Point point)
{
    View* hit = root.hitTest(point);
    // An ASSERT in a void helper returns from the helper only; the calling test goes on, already
    // marked failed.
    ASSERT_NE(hit, nullptr);
    Touch touch(hit, point, 0);
    std::vector<Touch*> touches{&touch};
    hit->touchesBegan(touches);
    touch.update(TouchPhase::Ended, point, 0.1);
    hit->touchesEnded(touches);
}

// Logs each callback in order. Search and cancel also resign focus, and that produces the "end"
// entries the first test expects after "search" and "cancel".
class RecordingSearchDelegate : public Weakable, public SearchBarDelegate {
public:
    void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("begin"); }
    void searchBarTextDidEndEditing(SearchBar&) override { calls.push_back("end"); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override
    {
        calls.push_back("change:" + text);
    }
    void searchBarSearchButtonClicked(SearchBar& bar) override
    {
        calls.push_back("search");
        bar.resignFirstResponder();
    }
    void searchBarCancelButtonClicked(SearchBar& bar) override
    {
        calls.push_back("cancel");
        bar.resignFirstResponder();
    }
    std::vector<std::string> calls;
};

TEST(SearchBarTest, TellsItsDelegateAboutEditingTypingAndButtons)
{
    View root({0, 0, 320, 480});
    SearchBar& bar = root.addSubview(std::make_unique<SearchBar>(Rect(0, 0, 320, 44)));
    bar.setShowsCancelButton(true);
    RecordingSearchDelegate delegate;
    bar.setDelegate(&delegate);
    root.layoutIfNeeded();

    // (40, 22) lies inside the bar's 320×44 frame on its search field, so the tap focuses the
    // field and logs "begin".
    tap(root, {40, 22});
    EXPECT_TRUE(bar.searchField().isFirstResponder());
    EXPECT_EQ(root.currentFirstResponder(), &bar.searchField());
    // Each change logs the whole text so far: "ni", then "ni好", then "ni" again after the delete.
    bar.searchField().insertText("ni");
    bar.searchField().insertText("好");
    bar.searchField().deleteBackward();                // removes the whole character, not one byte
    bar.searchField().insertText(std::string("\xff")); // not UTF-8: dropped
    // The newline acts as the search button: the delegate logs "search", then resigns focus, which
    // logs "end".
    bar.searchField().insertNewline();
    EXPECT_EQ(bar.text(), "ni");
    EXPECT_FALSE(bar.searchField().isFirstResponder());

    // Setting the text in code is silent; the cancel button reports and closes the keyboard.
    bar.setText("hello");
    // Focusing from code logs a second "begin". The setText before it logged nothing, and the
    // cancel tap leaves the text at "hello".
    ASSERT_TRUE(bar.becomeFirstResponder());
    Rect cancel = bar.cancelButton().frame();
    tap(root, cancel.center());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin", "change:ni", "change:ni好", "change:ni",
                                                        "search", "end", "begin", "cancel", "end"}));
    EXPECT_EQ(bar.text(), "hello");
}

TEST(SearchBarTest, ADestroyedDelegateIsNotCalled)
{
    SearchBar bar;
    {
        RecordingSearchDelegate shortLived;
        bar.setDelegate(&shortLived);
    }
    // The delegate is held weakly: once it is destroyed, delegate() reads null and typing goes on
    // without calling it.
    EXPECT_EQ(bar.delegate(), nullptr);
    ASSERT_TRUE(bar.becomeFirstResponder());
    bar.searchField().insertText("safe");
    EXPECT_EQ(bar.text(), "safe");
}

TEST(TextFieldTest, DelegateMayRefuseEditsAndFocus)
{
    // Refuses any replacement text equal to "x", and refuses to end editing until allowEnd is set.
    struct Refusing : Weakable, TextFieldDelegate {
        bool textFieldShouldChangeCharactersInRange(TextField&, size_t, size_t,
                                                    const std::string& text) override
        {
            return text != "x";
        }
        bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
        bool allowEnd{false};
    } delegate;
    View root({0, 0, 100, 100});
    TextField& field = root.addSubview(std::make_unique<TextField>(Rect(0, 0, 100, 30)));
    TextField& other = root.addSubview(std::make_unique<TextField>(Rect(0, 40, 100, 30)));
    field.setDelegate(&delegate);
    int changes = 0;
    struct Counter : Weakable {
    } counter;
    // `changes` counts EditingChanged events; `counter` only serves as the Weakable target the
    // action is tied to.
    field.addTarget(
        counter, [&](Control&) { ++changes; }, ControlEvents::EditingChanged);

    ASSERT_TRUE(field.becomeFirstResponder());
    field.insertText("a");
    // The refused edit leaves the text at "a" and sends no EditingChanged, so `changes` stays at
    // 1.
    field.insertText("x");
    EXPECT_EQ(field.text(), "a");
    EXPECT_EQ(changes, 1);
    // Focusing `other` first asks `field` to resign, which its delegate refuses, so the whole
    // switch fails.
    EXPECT_FALSE(other.becomeFirstResponder()); // the field keeps focus
    delegate.allowEnd = true;
    EXPECT_TRUE(other.becomeFirstResponder());
    EXPECT_FALSE(field.isFirstResponder());
    // A field that is not first responder drops inserted text.
    field.insertText("ignored while not editing");
    EXPECT_EQ(field.text(), "a");

    // Leaving the tree takes focus along.
    auto removed = other.removeFromSuperview();
    // `other` held focus, so removing it from the tree clears the root's first responder without
    // asking it.
    EXPECT_EQ(root.currentFirstResponder(), nullptr);
}

// Texts that differ only at one end are drawn alike when that end is out of sight.
TEST(TextFieldTest, ALongTextShowsItsEndWhileEditedAndItsStartOtherwise)
{
    View root({0, 0, 200, 40});
    // The field is 120 wide, so the text below runs far past its width.
    TextField& field = root.addSubview(std::make_unique<TextField>(Rect(0, 0, 120, 30)));
    // Sets the text and returns the rendered pixels; comparing two renderings shows whether the
    // end where they differ is visible.
    auto shown = [&](const std::string& text) {
        field.setText(text);
        return premultipliedRGBAPixels(*Renderer::renderToImage(field));
    };
    const std::string middle = " is the nearest hospital and how do I get there ";

    ASSERT_TRUE(field.becomeFirstResponder());
    // While editing, the text is scrolled to its end, so a change at the start does not show.
    EXPECT_EQ(shown("Where" + middle + "now"), shown("Which" + middle + "now"))
        << "the start is scrolled out";
    EXPECT_NE(shown("Where" + middle + "now"), shown("Where" + middle + "not")) << "what is typed shows";

    // Once the field is not editing, the start shows and the end is cut.
    ASSERT_TRUE(field.resignFirstResponder());
    EXPECT_EQ(shown("Where" + middle + "now"), shown("Where" + middle + "not"))
        << "the end gives way to \"…\"";
    EXPECT_NE(shown("Where" + middle + "now"), shown("Which" + middle + "now"));
}

TEST(SwitchTest, TapFlipsAndReportsAValueChange)
{
    View root({0, 0, 100, 100});
    Switch& toggle = root.addSubview(std::make_unique<Switch>());
    struct Target : Weakable {
    } target;
    std::vector<bool> values;
    toggle.addTarget(
        target, [&](Control& sender) { values.push_back(static_cast<Switch&>(sender).isOn()); },
        ControlEvents::ValueChanged);
    // Each tap flips the switch and reports the new value. setOn from code reports nothing, so
    // `values` holds only the two taps' values.
    tap(root, {10, 10});
    tap(root, {10, 10});
    toggle.setOn(true);
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.intrinsicContentSize(), (Size{51, 31}));
}

} // namespace
} // namespace platform
