#pragma once

#include "platform/media/AudioPlayer.h"

#include <memory>
#include <string>

namespace app {

// Opens a phrase recording of the main bundle in an audio player. The caller owns the player and keeps
// it while it plays (destroying it stops the sound). Main thread.
class SoundManager {
public:
    // Always answers a player: on failure ("Error !" on the console) an empty one that plays nothing.
    // At normal speed the player is neither prepared nor started; slow, it is already playing at half
    // speed and three-quarter volume.
    static std::unique_ptr<platform::AudioPlayer> play(const std::string& name, bool slow,
                                                       const std::string& type);
};

} // namespace app
