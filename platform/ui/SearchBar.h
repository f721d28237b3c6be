// A search field with an optional Cancel button. It tells its delegate (held weakly) when editing
// begins and ends, when the text changes through typing, and when the search (return) or cancel
// button is pressed. Owned like any view; main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void searchBarTextDidChange(SearchBar&, const std::string& /*searchText*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
public:
    SearchBar();
    explicit SearchBar(const Rect& frame);

    std::string_view className() const override { return "SearchBar"; }

    const std::string& text() const { return m_field->text(); }
    // Setting the text in code does not tell the delegate, as on the platform.
    void setText(std::string text) { m_field->setText(std::move(text)); }
    const std::string& placeholder() const { return m_field->placeholder(); }
    void setPlaceholder(std::string placeholder) { m_field->setPlaceholder(std::move(placeholder)); }
    bool showsCancelButton() const { return m_showsCancelButton; }
    void setShowsCancelButton(bool);

    SearchBarDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(WeakPtr<SearchBarDelegate> delegate) { m_delegate = delegate; }

    TextField& searchField() { return *m_field; }
    Button& cancelButton() { return *m_cancelButton; }

    // Focus belongs to the field.
    bool becomeFirstResponder() override { return m_field->becomeFirstResponder(); }
    bool resignFirstResponder() override { return m_field->resignFirstResponder(); }

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;

private:
    class FieldDelegate : public Weakable, public TextFieldDelegate {
    public:
        explicit FieldDelegate(SearchBar& bar) : m_bar(bar) {}
        bool textFieldShouldBeginEditing(TextField&) override;
        void textFieldDidBeginEditing(TextField&) override;
        void textFieldDidEndEditing(TextField&) override;

    private:
        SearchBar& m_bar;
    };

    TextField* m_field{nullptr};
    Button* m_cancelButton{nullptr};
    bool m_showsCancelButton{false};
    FieldDelegate m_fieldDelegate{*this};
    WeakPtr<SearchBarDelegate> m_delegate;
};

} // namespace platform
