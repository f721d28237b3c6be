#pragma once

#include "app/PlayablePhraseCell.h"

namespace app {

// One phrase of the phrase list. The storyboard has it twice, as "PhraseCell" and "PhraseCell3" (one
// per layout); its "shadow" and "cornerView" are only the prototype's look. Owned by its table; main
// thread only.
class PhraseCell : public PlayablePhraseCell {
public:
    std::string_view className() const override { return "PhraseCell"; }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    // In the default layout the Chinese text and the pronunciation take exactly their wrapped
    // heights, one under the other, as the row's height was measured from them.
    void layoutSubviews() override;

    platform::View* shadow() const { return m_shadow.get(); }
    platform::View* cornerView() const { return m_cornerView.get(); }

private:
    platform::WeakPtr<platform::View> m_shadow;
    platform::WeakPtr<platform::View> m_cornerView;
};

} // namespace app
