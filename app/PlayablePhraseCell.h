#pragma once

#include "app/Phrase.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

namespace app {

// What the phrase list's and the search screen's rows share: the English and Chinese text, the
// pronunciation, and a play and a slow-play button that run the blocks the screen sets when it fills
// the cell (blocks that hold the phrase, not a row). Owned by its table; main thread only.
class PlayablePhraseCell : public platform::TableViewCell {
public:
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;
    bool performAction(std::string_view selector, platform::View* sender) override;

    // Shows the phrase and makes the play and slow-play buttons hand it to `play` (at normal, then half
    // speed). The blocks keep the phrase itself, so a reused cell plays what it shows.
    void showPhrase(std::shared_ptr<const Phrase>,
                    std::function<void(const Phrase&, platform::PlaybackSpeed)> play);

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
