#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>

namespace app {

// What the phrase list's and the search screen's rows share: the English and Chinese text, the
// pronunciation, and a play and a slow-play button that run the blocks the screen sets when it fills
// the cell (blocks that hold the phrase, not a row). Owned by its table; main thread only.
class PlayablePhraseCell : public platform::TableViewCell {
public:
    PlayablePhraseCell()
    {
        // The prototype's subviews keep their frames only if the content view follows the cell's size.
        contentView().setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                                          platform::AutoresizingMask::FlexibleHeight);
    }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;
    bool performAction(std::string_view selector, platform::View* sender) override;

    platform::Label* english() const { return m_english.get(); }
    platform::Label* chinese() const { return m_chinese.get(); }
    platform::Label* pronone() const { return m_pronone.get(); }

    std::function<void()> playSoundPressed;
    std::function<void()> playslowSoundPressed;

    // The buttons' actions ("playSound:" and "slowplay:"); a block never set does nothing.
    void playSound();
    void slowplay();

private:
    platform::WeakPtr<platform::Label> m_english;
    platform::WeakPtr<platform::Label> m_chinese;
    platform::WeakPtr<platform::Label> m_pronone;
};

} // namespace app
