#include "app/PlayablePhraseCell.h"

namespace app {

bool PlayablePhraseCell::setOutlet(std::string_view property, const platform::OutletValue& value)
{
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
    if (playSoundPressed)
        playSoundPressed();
}

void PlayablePhraseCell::slowplay()
{
    if (playslowSoundPressed)
        playslowSoundPressed();
}

} // namespace app
