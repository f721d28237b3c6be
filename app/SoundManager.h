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
    // At normal speed the player is neither prepared nor started; at half speed it is already playing at half
    // speed and three-quarter volume. A player given back that already has this recording (playing or
    // not) is stopped, rewound and turned to the speed instead of a new one being opened, so a second
    // tap on the same phrase does not wait for a new pipeline.
    static std::unique_ptr<platform::AudioPlayer>
    play(const std::string& name, platform::PlaybackSpeed, const std::string& type,
         std::unique_ptr<platform::AudioPlayer> reusable = nullptr);
};

} // namespace app
