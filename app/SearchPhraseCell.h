#pragma once

#include "app/PlayablePhraseCell.h"

namespace app {

// One result of the search screen ("SearchPhraseCell"): a phrase with its category's name. Owned by
// its table; main thread only.
class SearchPhraseCell : public PlayablePhraseCell {
public:
    std::string_view className() const override { return "SearchPhraseCell"; }
    bool setOutlet(std::string_view property, const platform::OutletValue& value) override
    {
        if (property != "category")
            return PlayablePhraseCell::setOutlet(property, value);
        m_category = value.viewAs<platform::Label>();
        return true;
    }

    platform::Label* category() const { return m_category.get(); }

private:
    platform::WeakPtr<platform::Label> m_category;
};

} // namespace app
