/*
 * Holds an alert's actions and text fields and builds its view on loadView: a dimmed full-screen
 * root with a rounded box holding labels, fields and one button per action, stacked top to bottom.
 * A button tap goes through chooseAction, which dismisses the controller and runs the action's
 * handler from the dismissal's completion. Text fields are owned here until loadView hands them to
 * the box, while textFields keeps plain pointers to them throughout.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {
constexpr double alertWidth = 270;
constexpr double margin = 8;
constexpr double buttonHeight = 44;
constexpr double textPadding = 16;
constexpr double textFieldHeight = 28;
} // namespace

AlertAction::AlertAction(std::string title, AlertActionStyle style, Handler handler)
    : m_title(std::move(title)), m_style(style), m_handler(std::move(handler))
{
}

void AlertAction::runHandler()
{
    if (m_handler)
        m_handler(*this);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : m_alertTitle(std::move(title)), m_message(std::move(message)), m_style(style)
{
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::addAction(std::unique_ptr<AlertAction> action)
{
    // A null action is ignored.
    if (!action)
        return;
    bool isCancel = action->style() == AlertActionStyle::Cancel;
    auto hasCancel = std::any_of(m_actions.begin(), m_actions.end(), [](auto& existing) {
        return existing->style() == AlertActionStyle::Cancel;
    });
    // Only the first cancel action is kept; later ones are logged and dropped.
    if (isCancel && hasCancel) {
        std::fprintf(stderr, "An alert can only have one cancel action; \"%s\" is ignored\n",
                     action->title().c_str());
        return;
    }
    // The partition below is stable, so the other actions keep insertion order: Cancel, A, B is
    // stored as A, B, Cancel.
    m_actions.push_back(std::move(action));
    // The cancel action stays last.
    std::stable_partition(m_actions.begin(), m_actions.end(),
                          [](auto& entry) { return entry->style() != AlertActionStyle::Cancel; });
}

std::vector<AlertAction*> AlertController::actions() const
{
    // The pointers stay owned by m_actions, which never drops an action, so they last as long as
    // the controller.
    std::vector<AlertAction*> list;
    for (auto& action : m_actions)
        list.push_back(action.get());
    return list;
}

void AlertController::addTextFieldWithConfigurationHandler(
    const std::function<void(TextField&)>& configurationHandler)
{
    // Action sheets refuse text fields with a log line and never call the handler.
    if (m_style != AlertControllerStyle::Alert) {
        std::fprintf(stderr, "Text fields can only be added to an alert\n");
        return;
    }
    auto field = std::make_unique<TextField>();
    if (configurationHandler)
        configurationHandler(*field);
    // The pointer is recorded before the move, so textFields stays usable after ownership passes
    // to the view.
    m_textFields.push_back(field.get());
    m_unplacedTextFields.push_back(std::move(field));
}

void AlertController::chooseAction(AlertAction& action)
{
    // A disabled action does nothing, and neither does a second tap while the alert is already
    // leaving, so the alert is not dismissed twice.
    if (!action.isEnabled() || isBeingDismissed())
        return;
    WeakPtr<AlertController> weakThis(this);
    AlertAction* chosen = &action;
    // The handler runs only if the controller still exists when the dismissal finishes.
    dismissViewControllerAnimated(true, [weakThis, chosen] {
        // The alert (and so its actions) lives until the run loop's next turn.
        if (weakThis)
            chosen->runHandler();
    });
}

void AlertController::loadView()
{
    Rect screen = Screen::main().bounds();
    auto root = std::make_unique<View>(screen);
    root->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    // Black at 40% opacity dims whatever lies behind.
    root->setBackgroundColor(Color::fromWhite(0, 0.4));
    // Over everything on screen, web content included: the alert takes every touch while it shows, so
    // what it covers must look as out of reach as it is.
    root->setDrawsAboveNativeContent(true);

    bool sheet = m_style == AlertControllerStyle::ActionSheet;
    // A sheet spans the screen less 8 on each side, while an alert is at most 270 wide: on a
    // 320-wide screen that gives 304 and 270.
    double width = sheet ? screen.width() - 2 * margin : std::min(alertWidth, screen.width() - 2 * margin);
    auto box = std::make_unique<View>();
    box->setBackgroundColor(Color::fromWhite(0.98));
    box->layer().setCornerRadius(12);
    box->setClipsToBounds(true);

    // Top padding is added only when there is a title or message; a bare list of buttons starts at
    // 0.
    double y = m_alertTitle || m_message ? textPadding : 0;
    auto addText = [&](const std::optional<std::string>& text, const Font& font) {
        if (!text || text->empty())
            return;
        auto label = std::make_unique<Label>();
        label->setText(*text);
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        // The 10000 height bound lets the label wrap to as many lines as the text needs; each
        // label then leaves 4 points below it.
        Size size = label->sizeThatFits({width - 2 * textPadding, 10000});
        label->setFrame({textPadding, y, width - 2 * textPadding, size.height});
        y += size.height + 4;
        box->addSubview(std::move(label));
    };
    addText(m_alertTitle, Font::boldSystemFont(17));
    addText(m_message, Font::systemFont(13));
    // The 4 left after the last label plus the 12 added here make the 16-point bottom padding.
    if (m_alertTitle || m_message)
        y += textPadding - 4;
    for (auto& field : m_unplacedTextFields) {
        field->setFrame({textPadding, y, width - 2 * textPadding, textFieldHeight});
        y += textFieldHeight + margin;
        box->addSubview(std::move(field));
    }
    // Clears the moved-from entries, so a later loadView finds no fields to place again.
    m_unplacedTextFields.clear();

    WeakPtr<AlertController> weakThis(this);
    for (auto& action : m_actions) {
        // A half-point line at the top of each button separates it from what is above.
        auto separator = std::make_unique<View>(Rect{0, y, width, 0.5});
        separator->setBackgroundColor(Color::fromWhite(0.8));
        box->addSubview(std::move(separator));
        auto button = std::make_unique<Button>(Rect{0, y, width, buttonHeight}, ButtonType::System);
        button->setTitle(action->title(), ControlState::Normal);
        // Destructive actions are red and the rest system blue; a cancel action differs only by
        // its bold font below.
        Color color =
            action->style() == AlertActionStyle::Destructive ? Color::redColor() : Color::systemBlueColor();
        button->setTitleColor(color, ControlState::Normal);
        button->titleLabel().setFont(action->style() == AlertActionStyle::Cancel ? Font::boldSystemFont(17)
                                                                                 : Font::systemFont(17));
        button->setEnabled(action->isEnabled());
        // The action lives as long as the controller that owns it, and the callback checks the
        // weak controller pointer before using it.
        AlertAction* target = action.get();
        button->addTarget(
            *this,
            [weakThis, target](Control&) {
                if (auto* alert = weakThis.get())
                    alert->chooseAction(*target);
            },
            ControlEvents::TouchUpInside);
        box->addSubview(std::move(button));
        y += buttonHeight;
    }
    // A sheet sits 8 above the bottom edge; an alert is centred, so a 200-high box on a 568-high
    // screen gets top 184.
    double top = sheet ? screen.height() - y - margin : (screen.height() - y) / 2;
    box->setFrame({(screen.width() - width) / 2, top, width, y});
    // Flexible margins keep the box centred horizontally on resize, and either pinned to the
    // bottom for a sheet or centred vertically for an alert.
    box->setAutoresizingMask(
        AutoresizingMask::FlexibleLeftMargin | AutoresizingMask::FlexibleRightMargin |
        (sheet ? AutoresizingMask::FlexibleTopMargin
               : AutoresizingMask::FlexibleTopMargin | AutoresizingMask::FlexibleBottomMargin));
    root->addSubview(std::move(box));
    setView(std::move(root));
}

} // namespace platform
