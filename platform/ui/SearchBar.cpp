#include "platform/ui/SearchBar.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double BarHeight = 44;
constexpr double Padding = 8;

}

SearchBar::SearchBar()
    : SearchBar(Rect(0, 0, 320, BarHeight))
{
}

SearchBar::SearchBar(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::fromRGB255(201, 201, 206));
    m_field = &addSubview(std::make_unique<TextField>());
    m_field->setBackgroundColor(Color::whiteColor());
    m_field->layer().setCornerRadius(5);
    m_field->setFont(Font::systemFont(14));
    m_field->setPlaceholder("Search");
    m_field->setDelegate(&m_fieldDelegate);
    m_field->addTarget(*this, [this](Control&) {
        if (auto* delegate = m_delegate.get())
            delegate->searchBarTextDidChange(*this, m_field->text());
    }, ControlEvents::EditingChanged);
    m_field->addTarget(*this, [this](Control&) {
        if (auto* delegate = m_delegate.get())
            delegate->searchBarSearchButtonClicked(*this);
    }, ControlEvents::EditingDidEndOnExit);

    m_cancelButton = &addSubview(std::make_unique<Button>(ButtonType::System));
    m_cancelButton->setTitle("Cancel", ControlState::Normal);
    m_cancelButton->setHidden(true);
    m_cancelButton->addTarget(*this, [this](Control&) {
        if (auto* delegate = m_delegate.get())
            delegate->searchBarCancelButtonClicked(*this);
    }, ControlEvents::TouchUpInside);
}

void SearchBar::setShowsCancelButton(bool shows)
{
    if (m_showsCancelButton == shows)
        return;
    m_showsCancelButton = shows;
    m_cancelButton->setHidden(!shows);
    setNeedsLayout();
}

Size SearchBar::intrinsicContentSize() const
{
    return { ViewNoIntrinsicMetric, BarHeight };
}

void SearchBar::layoutSubviews()
{
    View::layoutSubviews();
    Rect content = bounds().insetBy(Padding, Padding);
    double cancelWidth = m_showsCancelButton ? m_cancelButton->intrinsicContentSize().width + Padding : 0;
    m_field->setFrame({ content.x(), content.y(), std::max(0.0, content.width() - cancelWidth), content.height() });
    m_cancelButton->setFrame({ content.maxX() - cancelWidth + Padding, content.y(), std::max(0.0, cancelWidth - Padding), content.height() });
}

bool SearchBar::FieldDelegate::textFieldShouldBeginEditing(TextField&)
{
    auto* delegate = m_bar.m_delegate.get();
    return !delegate || delegate->searchBarShouldBeginEditing(m_bar);
}

void SearchBar::FieldDelegate::textFieldDidBeginEditing(TextField&)
{
    if (auto* delegate = m_bar.m_delegate.get())
        delegate->searchBarTextDidBeginEditing(m_bar);
}

void SearchBar::FieldDelegate::textFieldDidEndEditing(TextField&)
{
    if (auto* delegate = m_bar.m_delegate.get())
        delegate->searchBarTextDidEndEditing(m_bar);
}

}
