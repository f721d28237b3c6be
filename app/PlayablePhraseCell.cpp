/*
 * A table cell that shows a phrase's three texts and owns two closures, which its play and
 * slow-play actions run. `showPhrase` fills the labels connected by `setOutlet` and replaces both
 * closures each time the cell is filled, so a reused cell always plays its current phrase.
 * `performAction` maps the two button selectors to those actions and answers false for any other
 * selector.
 */
#include "app/PlayablePhraseCell.h"

namespace app {

bool PlayablePhraseCell::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    // Unknown outlet names answer false here and are not passed to the base class.
    if (property == "english")
        m_english = value.viewAs<platform::Label>();
    else if (property == "chinese")
        m_chinese = value.viewAs<platform::Label>();
    else if (property == "pronone")
        m_pronone = value.viewAs<platform::Label>();
    else
        return false;
    return true;
}

void PlayablePhraseCell::showPhrase(std::shared_ptr<const Phrase> phrase,
                                    std::function<void(const Phrase&, platform::PlaybackSpeed)> play)
{
    // A label that was never connected is skipped, and a missing text shows as empty.
    if (auto* label = english())
        label->setText(phrase->english().value_or(""));
    if (auto* label = chinese())
        label->setText(phrase->chinese().value_or(""));
    if (auto* label = pronone())
        label->setText(phrase->pronone().value_or(""));
    // The first closure copies `play` because the second one moves it; swapping the two would
    // leave the normal-speed closure holding an empty function.
    playSoundPressed = [phrase, play] { play(*phrase, platform::PlaybackSpeed::Normal); };
    playslowSoundPressed = [phrase, play = std::move(play)] { play(*phrase, platform::PlaybackSpeed::Half); };
}

// Any other selector answers false, so it is not counted as handled.
bool PlayablePhraseCell::performAction(std::string_view selector, platform::View*)
{
    if (selector == "playSound:")
        playSound();
    else if (selector == "slowplay:")
        slowplay();
    else
        return false;
    return true;
}

void PlayablePhraseCell::playSound()
{
    // Does nothing until `showPhrase` has set the closure.
    if (playSoundPressed)
        playSoundPressed();
}

void PlayablePhraseCell::slowplay()
{
    if (playslowSoundPressed)
        playslowSoundPressed();
}

} // namespace app
